#pragma once

// A haldenkit-gallery window in the private desktop session: started with arguments, found by
// its process, activated with the X input focus, measured, photographed, and walked over the
// accessibility bus.
#include "tests/support/lib/DesktopTools.h"
#include "tests/support/lib/WaitUntil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>

#include <atspi/atspi.h>
#include <gtest/gtest.h>

#include <functional>

namespace gallery_session {

inline bool inSession()
{
    return qEnvironmentVariable("TAVRIN_SESSION") == QLatin1String("1");
}

inline QString run(const QString &program, const QStringList &args)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(10000) || process.exitCode() != 0) {
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// Calls visit with the accessible root of the application with process id pid.
inline void withApplication(qint64 pid, const std::function<void(AtspiAccessible *)> &visit)
{
    AtspiAccessible *desktop = atspi_get_desktop(0);
    const gint apps = atspi_accessible_get_child_count(desktop, nullptr);
    for (gint i = 0; i < apps; ++i) {
        AtspiAccessible *app = atspi_accessible_get_child_at_index(desktop, i, nullptr);
        if (!app) {
            continue;
        }
        if (atspi_accessible_get_process_id(app, nullptr) == guint(pid)) {
            visit(app);
        }
        g_object_unref(app);
    }
    g_object_unref(desktop);
}

// Visits the accessible tree of the application with process id pid, depth first.
inline void forEachAccessible(qint64 pid, const std::function<void(AtspiAccessible *)> &visit)
{
    std::function<void(AtspiAccessible *, int)> walk = [&](AtspiAccessible *node, int depth) {
        if (depth > 40) {
            return;
        }
        visit(node);
        const gint count = atspi_accessible_get_child_count(node, nullptr);
        for (gint i = 0; i < count; ++i) {
            if (AtspiAccessible *child = atspi_accessible_get_child_at_index(node, i, nullptr)) {
                walk(child, depth + 1);
                g_object_unref(child);
            }
        }
    };
    withApplication(pid, [&](AtspiAccessible *app) { walk(app, 0); });
}

class GalleryWindowFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!inSession()) {
            GTEST_SKIP() << "needs the private desktop session";
        }
        ASSERT_TRUE(DesktopTools::hasX11Desktop());
        ASSERT_LE(atspi_init(), 1) << "no accessibility bus";
    }

    void TearDown() override
    {
        if (gallery.state() != QProcess::NotRunning) {
            gallery.kill();
            gallery.waitForFinished(5000);
        }
    }

    // Starts the gallery with args and waits until its window is shown, active and focused.
    void start(const QStringList &args)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        environment.insert(QStringLiteral("QT_ACCESSIBILITY"), QStringLiteral("1"));
        gallery.setProcessEnvironment(environment);
        gallery.start(QStringLiteral(GALLERY_PROGRAM), args);
        ASSERT_TRUE(gallery.waitForStarted(5000));
        ASSERT_TRUE(waitUntil([&] {
            window = run(QStringLiteral("xdotool"),
                {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                    QString::number(gallery.processId())})
                         .section(QLatin1Char('\n'), -1);
            return !window.isEmpty();
        })) << "the gallery window never showed";
        ASSERT_TRUE(DesktopTools::activate(window.toUInt()));
        // The X input focus too, not only the window manager's idea of the active window.
        ASSERT_TRUE(DesktopTools::xdotool(
            {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window}));
    }

    // Where the window's contents sit on the screen. xwininfo, not xdotool: under a reparenting
    // window manager xdotool counts the frame's offset twice.
    QRect geometry() const
    {
        const QString info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window});
        QRect rect;
        for (const QString &raw : info.split(QLatin1Char('\n'))) {
            const QString line = raw.trimmed();
            const int value = line.section(QLatin1Char(':'), 1).trimmed().toInt();
            if (line.startsWith(QLatin1String("Absolute upper-left X:"))) {
                rect.moveLeft(value);
            } else if (line.startsWith(QLatin1String("Absolute upper-left Y:"))) {
                rect.moveTop(value);
            } else if (line.startsWith(QLatin1String("Width:"))) {
                rect.setWidth(value);
            } else if (line.startsWith(QLatin1String("Height:"))) {
                rect.setHeight(value);
            }
        }
        return rect;
    }

    // The window as the screen shows it, written to folder/name.png.
    void screenshot(const QString &folder, const QString &name) const
    {
        QDir().mkpath(folder);
        const QRect rect = geometry();
        QScreen *screen = QGuiApplication::primaryScreen();
        ASSERT_NE(screen, nullptr);
        const QImage image
            = screen->grabWindow(0, rect.x(), rect.y(), rect.width(), rect.height()).toImage();
        ASSERT_FALSE(image.isNull());
        ASSERT_TRUE(image.save(QDir(folder).filePath(name + ".png")));
    }

    QProcess gallery;
    QString window;
};

} // namespace gallery_session
