// A quit nobody can answer a question for (a signal, the session ending) over an open screenshot
// editor: the real app ends, keeps an annotated capture as a PNG and says where at the next start.
#include "tests/e2e/TavrinProcess.h"
#include "tests/support/lib/CommandTool.h"
#include "tests/support/lib/DesktopTools.h"
#include "tests/support/lib/NotificationServiceStandIn.h"
#include "tests/support/lib/SessionFacility.h"
#include "tests/support/lib/TextFieldProcess.h"
#include "tests/support/lib/WaitUntil.h"
#include "tests/support/lib/XQuery.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>

#include <csignal>

#include <gtest/gtest.h>

namespace {

// Every hot key the test presses, set explicitly: the defaults are not the test's business.
const char *settingsJSON = R"({"onboardingCompleted":true,
"KeyboardShortcuts_takeScreenshot":"{\"carbonKeyCode\":19,\"carbonModifiers\":768}",
"KeyboardShortcuts_toggleRecording":"{\"carbonKeyCode\":2,\"carbonModifiers\":2048}",
"KeyboardShortcuts_cancelRecording":"{\"carbonKeyCode\":53,\"carbonModifiers\":256}",
"KeyboardShortcuts_showOmnibar":"{\"carbonKeyCode\":49,\"carbonModifiers\":2304}",
"KeyboardShortcuts_openNotes":"{\"carbonKeyCode\":4,\"carbonModifiers\":2304}"})";

bool xdotool(const QStringList &args)
{
    return DesktopTools::xdotool(args);
}

// Gives bare file names without the folder, the form in which the output and the notice are
// searched below. A folder that does not exist gives an empty list, not an error.
QStringList keptFiles(const QString &root)
{
    return QDir(root + QStringLiteral("/cache/Zundra/screenshots"))
        .entryList({QStringLiteral("Kept-Screenshot-*.png")}, QDir::Files);
}

// One way to end the app. Besides choosing whether the capture is drawn on, annotate sets the
// expected counts of kept files and log lines: 1 when true, 0 when false.
struct QuitCase
{
    const char *name;
    int signal;
    bool annotate;
};

// Each case gets a fresh fixture and so an empty root: a picture kept after one signal cannot be
// counted in the next case. Within a case the three starts share the root, which is how a later
// one can learn what the first left.
class QuitOverEditor : public ::testing::TestWithParam<QuitCase>
{
protected:
    void SetUp() override
    {
        if (!DesktopTools::hasX11Desktop()) {
            TAVRIN_SKIP_OUTSIDE_SESSION() << "needs an X11 desktop with xdotool";
        }
        const QString config = root.filePath(QStringLiteral("config/Zundra"));
        ASSERT_TRUE(QDir().mkpath(config));
        // The file is a local, so its destructor flushes and closes it when SetUp returns, before
        // the test body starts the app.
        QFile settings(config + QStringLiteral("/settings.json"));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write(settingsJSON);
    }
    QTemporaryDir root;
};

TEST_P(QuitOverEditor, TheAppEndsAndKeepsTheAnnotatedCapture)
{
    const QuitCase &c = GetParam();
    // Started before any app, as it has to own the notification name, and declared outside the
    // block below so that it outlives the first app and can receive the second one's notice.
    NotificationServiceStandIn notifications;
    ASSERT_TRUE(notifications.start()) << "the session's notification name is taken";
    {
        // The block ends the first process object before the kept files are counted and another
        // app starts on the same root.
        TavrinProcess app;
        ASSERT_TRUE(app.start(root.path(), QStringLiteral("http://127.0.0.1:9")))
            << app.output.toStdString();
        ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+2")}));
        ASSERT_TRUE(app.waitFor("📸 Capture overlay up", 10000)) << app.output.toStdString();
        ASSERT_TRUE(DesktopTools::drag({200, 200}, {520, 440}));
        ASSERT_TRUE(app.waitFor("✅ Editor shown", 10000)) << app.output.toStdString();
        // The editor is in front (it takes the keyboard and pointer) before it is drawn on.
        quint32 editor = 0;
        // xdotool prints one window id per line and the first is taken. Empty output converts to
        // 0, so the poll goes on until the window exists and is active. The id stays in editor for
        // the geometry below.
        ASSERT_TRUE(waitUntil(
            [&] {
                QByteArray out;
                CommandTool::run(QStringLiteral("xdotool"),
                    {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                        QStringLiteral("--name"), QStringLiteral("^Screenshot$")},
                    {}, &out);
                editor = out.split('\n').value(0).trimmed().toUInt();
                return editor != 0 && DesktopTools::activeWindow() == editor;
            },
            10000))
            << app.output.toStdString();
        if (c.annotate) {
            XQuery x;
            const QPoint origin = x.rootPosition(editor);
            const QSize size = x.size(editor);
            const QPoint centre = origin + QPoint(size.width() / 2, size.height() / 2);
            // Built from two corners, so bottomRight() gives back exactly centre + (60, 40). The
            // stroke covers 121 by 81 pixels, well inside the 320 by 240 region dragged above.
            const QRect stroke(centre - QPoint(60, 40), centre + QPoint(60, 40));
            const auto picture = [&] {
                return QGuiApplication::primaryScreen()->grabWindow(
                    0, stroke.x(), stroke.y(), stroke.width(), stroke.height());
            };
            // Taken before the drag and limited to the stroke's rectangle, so a change elsewhere
            // on the screen does not pass for the annotation.
            const QImage before = picture().toImage();
            ASSERT_TRUE(DesktopTools::drag(stroke.topLeft(), stroke.bottomRight()));
            // The signal must find the annotation made, as a user's logout would.
            ASSERT_TRUE(waitUntil([&] { return picture().toImage() != before; }, 10000))
                << "the drag drew nothing";
        }
        ASSERT_TRUE(app.running());
        ASSERT_EQ(::kill(app.pid(), c.signal), 0);
        EXPECT_TRUE(app.waitForExit(20000)) << "the quit was refused:\n"
                                            << app.output.toStdString();
        EXPECT_EQ(app.count("📸 Kept the annotated screenshot on quit: "), c.annotate ? 1 : 0)
            << app.output.toStdString();
    }
    const QStringList kept = keptFiles(root.path());
    // Fatal on a mismatch, because front() is called on this list below and an empty list has no
    // front.
    ASSERT_EQ(kept.size(), c.annotate ? 1 : 0);

    TavrinProcess again;
    ASSERT_TRUE(again.start(root.path(), QStringLiteral("http://127.0.0.1:9")))
        << again.output.toStdString();
    if (c.annotate) {
        ASSERT_TRUE(again.waitFor("📸 Your annotated screenshot was kept: ", 10000))
            << again.output.toStdString();
        EXPECT_TRUE(again.output.contains(kept.front().toUtf8()));
        ASSERT_TRUE(waitUntil(
            [&] {
                for (const auto &shown : notifications.shown()) {
                    if (shown.body.contains(kept.front())) {
                        return true;
                    }
                }
                return false;
            },
            10000));
    }
    // The notice is told once: the marker is the status item of a third start.
    ASSERT_TRUE(again.quit());
    TavrinProcess third;
    ASSERT_TRUE(third.start(root.path(), QStringLiteral("http://127.0.0.1:9")));
    EXPECT_EQ(third.count("📸 Your annotated screenshot"), 0);
    // Counted after the second app has quit, so a notice repeated at any point of its run would
    // show up as 2.
    EXPECT_EQ(again.count("📸 Your annotated screenshot"), c.annotate ? 1 : 0);
    ASSERT_TRUE(third.quit());
}

// The generator puts the case name at the end of the test's name. Google Test needs these names to
// be unique and without spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(Signals, QuitOverEditor,
    ::testing::Values(QuitCase {"SIGTERMOverAnAnnotatedCapture", SIGTERM, true},
        QuitCase {"SIGINTOverAnAnnotatedCapture", SIGINT, true},
        QuitCase {"SIGTERMOverAnUntouchedCapture", SIGTERM, false}),
    [](const ::testing::TestParamInfo<QuitCase> &info) { return std::string(info.param.name); });

} // namespace
