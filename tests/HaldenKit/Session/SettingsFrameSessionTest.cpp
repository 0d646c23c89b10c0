#include "tests/support/lib/DesktopTools.h"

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

namespace {

bool inSession()
{
    return qEnvironmentVariable("TAVRIN_SESSION") == QLatin1String("1");
}

bool waitUntil(const std::function<bool()> &predicate, int timeoutMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!predicate()) {
        if (timer.elapsed() > timeoutMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

QString run(const QString &program, const QStringList &args)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(10000) || process.exitCode() != 0) {
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

struct Row
{
    QString name;
    bool checked = false;
    bool focused = false;
};

bool operator==(const Row &a, const Row &b)
{
    return a.name == b.name && a.checked == b.checked && a.focused == b.focused;
}

void collectRows(AtspiAccessible *node, int depth, QList<Row> &rows)
{
    if (depth > 40) {
        return;
    }
    const AtspiRole role = atspi_accessible_get_role(node, nullptr);
    if (role == ATSPI_ROLE_PUSH_BUTTON || role == ATSPI_ROLE_TOGGLE_BUTTON) {
        Row row;
        gchar *name = atspi_accessible_get_name(node, nullptr);
        row.name = QString::fromUtf8(name ? name : "");
        g_free(name);
        AtspiStateSet *states = atspi_accessible_get_state_set(node);
        row.checked = atspi_state_set_contains(states, ATSPI_STATE_CHECKED)
            || atspi_state_set_contains(states, ATSPI_STATE_PRESSED);
        row.focused = atspi_state_set_contains(states, ATSPI_STATE_FOCUSED);
        g_object_unref(states);
        rows << row;
    }
    const gint count = atspi_accessible_get_child_count(node, nullptr);
    for (gint i = 0; i < count; ++i) {
        if (AtspiAccessible *child = atspi_accessible_get_child_at_index(node, i, nullptr)) {
            collectRows(child, depth + 1, rows);
            g_object_unref(child);
        }
    }
}

// The gallery window's buttons as assistive technology sees them, top to bottom.
QList<Row> accessibleRows(qint64 pid)
{
    QList<Row> rows;
    AtspiAccessible *desktop = atspi_get_desktop(0);
    const gint apps = atspi_accessible_get_child_count(desktop, nullptr);
    for (gint i = 0; i < apps; ++i) {
        AtspiAccessible *app = atspi_accessible_get_child_at_index(desktop, i, nullptr);
        if (!app) {
            continue;
        }
        if (atspi_accessible_get_process_id(app, nullptr) == guint(pid)) {
            collectRows(app, 0, rows);
        }
        g_object_unref(app);
    }
    g_object_unref(desktop);
    return rows;
}

class SettingsFrameWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!inSession()) {
            GTEST_SKIP() << "needs the private desktop session";
        }
        ASSERT_TRUE(DesktopTools::hasX11Desktop());
        ASSERT_LE(atspi_init(), 1) << "no accessibility bus";
        QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
    }

    void TearDown() override
    {
        if (gallery.state() != QProcess::NotRunning) {
            gallery.kill();
            gallery.waitForFinished(5000);
        }
    }

    void start(const QString &theme)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        environment.insert(QStringLiteral("QT_ACCESSIBILITY"), QStringLiteral("1"));
        gallery.setProcessEnvironment(environment);
        gallery.start(QStringLiteral(GALLERY_PROGRAM),
            {QStringLiteral("--page"), QStringLiteral("settings-frame"), QStringLiteral("--theme"),
                theme});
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
        ASSERT_TRUE(waitUntil([&] { return accessibleRows(gallery.processId()).size() >= 8; }))
            << "the rows never reached the accessibility bus";
    }

    QRect geometry() const
    {
        const QString shell = run(QStringLiteral("xdotool"),
            {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window});
        QRect rect;
        for (const QString &line : shell.split(QLatin1Char('\n'))) {
            const QString value = line.section(QLatin1Char('='), 1);
            if (line.startsWith(QLatin1String("X="))) {
                rect.moveLeft(value.toInt());
            } else if (line.startsWith(QLatin1String("Y="))) {
                rect.moveTop(value.toInt());
            } else if (line.startsWith(QLatin1String("WIDTH="))) {
                rect.setWidth(value.toInt());
            } else if (line.startsWith(QLatin1String("HEIGHT="))) {
                rect.setHeight(value.toInt());
            }
        }
        return rect;
    }

    void screenshot(const QString &name) const
    {
        const QRect rect = geometry();
        QScreen *screen = QGuiApplication::primaryScreen();
        ASSERT_NE(screen, nullptr);
        const QImage image
            = screen->grabWindow(0, rect.x(), rect.y(), rect.width(), rect.height()).toImage();
        ASSERT_FALSE(image.isNull());
        ASSERT_TRUE(image.save(QDir(QStringLiteral(SCREENSHOT_DIR)).filePath(name + ".png")));
    }

    // Waits until the rows over the accessibility bus show focus and selection as expected.
    ::testing::AssertionResult rowsBecome(int focused, int checked)
    {
        QList<Row> last;
        const bool reached = waitUntil([&] {
            last.clear();
            for (const Row &row : accessibleRows(gallery.processId())) {
                if (sections.contains(row.name)) {
                    last << row;
                }
            }
            if (last.size() != sections.size()) {
                return false;
            }
            for (int i = 0; i < last.size(); ++i) {
                if (last[i].focused != (i == focused) || last[i].checked != (i == checked)) {
                    return false;
                }
            }
            return true;
        });
        if (reached) {
            return ::testing::AssertionSuccess();
        }
        QStringList seen;
        for (const Row &row : last) {
            seen << QStringLiteral("%1%2%3").arg(row.name, row.focused ? "[focus]" : "",
                row.checked ? "[checked]" : "");
        }
        return ::testing::AssertionFailure() << "rows: " << seen.join(", ").toStdString();
    }

    const QStringList sections {QStringLiteral("General"), QStringLiteral("Dictation"),
        QStringLiteral("AI Shortcuts"), QStringLiteral("Snippets"), QStringLiteral("Hot Keys"),
        QStringLiteral("Appearance"), QStringLiteral("History"), QStringLiteral("About")};
    QProcess gallery;
    QString window;
};

TEST_F(SettingsFrameWindow, RowsReachAssistiveTechnologyAndTheTitleBarDragsTheWindow)
{
    ASSERT_NO_FATAL_FAILURE(start(QStringLiteral("light")));
    const QRect frame = geometry();
    EXPECT_EQ(frame.size(), QSize(900, 800));
    EXPECT_TRUE(rowsBecome(-1, 0)) << "at rest: General selected, nothing focused";
    screenshot(QStringLiteral("rest"));

    // The empty title bar, well right of the window buttons and the title.
    const QPoint grip = frame.topLeft() + QPoint(600, 20);
    const QStringList drag {QStringLiteral("mousemove"), QString::number(grip.x()),
        QString::number(grip.y()), QStringLiteral("mousedown"), QStringLiteral("1"),
        // A hand's pace: the window manager takes the pointer over after the press.
        QStringLiteral("sleep"), QStringLiteral("0.3"), QStringLiteral("mousemove"),
        QString::number(grip.x() + 60), QString::number(grip.y() + 40), QStringLiteral("sleep"),
        QStringLiteral("0.2"),
        QStringLiteral("mousemove"), QString::number(grip.x() + 120),
        QString::number(grip.y() + 80), QStringLiteral("sleep"), QStringLiteral("0.2"),
        QStringLiteral("mouseup"), QStringLiteral("1")};
    ASSERT_TRUE(DesktopTools::xdotool(drag));
    EXPECT_TRUE(waitUntil([&] { return geometry().topLeft() != frame.topLeft(); }))
        << "dragging the title bar did not move the window";
}

TEST_F(SettingsFrameWindow, DarkThemeScreenshot)
{
    ASSERT_NO_FATAL_FAILURE(start(QStringLiteral("dark")));
    EXPECT_TRUE(rowsBecome(-1, 0));
    screenshot(QStringLiteral("dark"));
}

} // namespace
