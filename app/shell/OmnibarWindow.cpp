/*
 * Shows a small frameless panel with one line of text and switches it on and off. toggleWindow()
 * is the way in; Escape, a second toggle or the hideOmnibar notification hide the panel without
 * destroying it. Each opening first records the application in front, which stays readable through
 * previousApplication() after the panel is hidden.
 */
#include "app/shell/OmnibarWindow.h"

#include "HaldenKit/Theme/ThemeEnvironment.h"
#include "app/omnibar/OmnibarNotifications.h"
#include "app/services/AnalyticsManager.h"
#include "app/services/ThemeManager.h"
#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>

OmnibarWindow::OmnibarWindow()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("OmnibarWindow"));
    setWindowTitle(QStringLiteral("Omnibar"));
    setFixedSize(panelWidth, panelHeight);
    setAttribute(Qt::WA_TranslucentBackground);
    // The position is worked out once, here; later openings do not compute it again.
    placeOnScreen();
    NotificationCenter::shared().observe(
        OmnibarNotifications::hideOmnibar, this, [this](const Notification &) { hide(); });
}

void OmnibarWindow::placeOnScreen()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen) {
        return;
    }
    const QRect area = screen->availableGeometry();
    // Centred across, a quarter of the way down. On an available area of 1920 × 1080 at 0,0 the
    // centre is x 959, so the panel goes to 659, 270.
    move(area.center().x() - panelWidth / 2, area.top() + area.height() / 4);
}

void OmnibarWindow::toggleWindow()
{
    if (isVisible()) {
        hide();
        return;
    }
    // Has to be read before show() and activateWindow(), after which the panel itself could be the
    // one in front.
    previous = DesktopBackend::shared().frontmostApplication();
    // Posted while the panel is still hidden, so observers can act before it appears.
    NotificationCenter::shared().post(OmnibarNotifications::omnibarWillShow);
    AnalyticsManager::shared().track(AnalyticsFeature::omnibarOpen);
    Log::line(QStringLiteral("🔍 Omnibar shown (placeholder)"));
    show();
    raise();
    activateWindow();
}

void OmnibarWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        hide();
        return;
    }
    QWidget::keyPressEvent(event);
}

void OmnibarWindow::paintEvent(QPaintEvent *)
{
    // Read at every paint, so a changed theme shows with the next repaint.
    const Theme theme = ThemeManager::shared().resolvedTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double radius = theme.size().borderRadius.large;
    painter.setPen(QPen(QColor(theme.borderColor.default_), 1));
    painter.setBrush(QColor(theme.bgColor.default_));
    // A pen one unit wide is centred on its path. Moving the edges in by half a unit keeps the
    // whole border inside the widget, where it would otherwise be cut in half.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.setPen(QColor(theme.fgColor.muted));
    painter.drawText(rect().adjusted(16, 0, -16, 0), Qt::AlignVCenter | Qt::AlignLeft,
        QStringLiteral("The omnibar is not there yet. Esc closes this."));
}
