#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWidget>

// The window as the X server shows it, saved as screenshots/onboarding-<name>.png.
inline QImage shootOnboarding(QWidget *window, const QString &name)
{
    QCoreApplication::processEvents();
    QTest::qWait(50);
    const QPoint at = window->mapToGlobal(QPoint(0, 0));
    const QImage image = QGuiApplication::primaryScreen()
                             ->grabWindow(0, at.x(), at.y(), window->width(), window->height())
                             .toImage();
    QDir().mkpath(QStringLiteral(TAVRIN_SCREENSHOT_DIR));
    image.save(
        QStringLiteral(TAVRIN_SCREENSHOT_DIR "/onboarding-") + name + QStringLiteral(".png"));
    return image;
}
