/*
 * Drives the running app from outside on a real sway: keys come from a virtual keyboard, drags
 * from a virtual pointer, and clipboard contents go through wl-copy and wl-paste. SetUpTestSuite
 * builds one Desktop and publishes it in desktop once every step has worked; otherwise
 * desktopFailure holds the reason and SetUp skips or fails each test. Because the tests share one
 * app, one log and one clipboard, many of them count a log line before an action and then wait for
 * one more. The last test leaves the app aside and runs the capture rule in this process with its
 * own backend.
 */
#include "app/dictation/DeferredTextCapture.h"
#include "platform/core/UserDefaults.h"
#include "platform/desktop/ShortcutKeyTable.h"
#include "platform/wayland/WaylandDesktopBackend.h"
#include "tests/e2e/SwayPointer.h"
#include "tests/e2e/TavrinProcess.h"
#include "tests/e2e/WaylandSnippet.h"
#include "tests/support/lib/AwaitTask.h"
#include "tests/support/lib/CommandTool.h"
#include "tests/support/lib/FakeAIService.h"
#include "tests/support/lib/SecretTool.h"
#include "tests/support/lib/SessionFacility.h"
#include "tests/support/lib/SwaySession.h"
#include "tests/support/lib/TextFieldProcess.h"
#include "tests/support/lib/UnreachableWayland.h"
#include "tests/support/lib/WaitUntil.h"

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <memory>
#include <optional>

namespace {

const QByteArray testKey = QByteArrayLiteral("sk-or-e2e-sway-key-0123456789");

// The condition never holds, so the wait runs for its full time. It stands where no log line or
// focus change is there to wait for, mostly just before a screenshot.
void settle(int ms)
{
    waitUntil([] { return false; }, ms);
}

QString shotPath(const QString &name)
{
    // mkpath also succeeds when the folder is already there, so every call can make it without a
    // check.
    QDir().mkpath(QStringLiteral(TAVRIN_E2E_SCREENSHOTS));
    return QStringLiteral(TAVRIN_E2E_SCREENSHOTS "/sway-") + name + QStringLiteral(".png");
}

// One sway, one Tavrin on its XWayland and the user's keyboard for every test here: a sway
// start is a few seconds of CI time.
struct Desktop
{
    // Members are destroyed from the last to the first, so the app, the pointer and the keyboard
    // go before the sway they are connected to, and keyboardFolder outlives the backend that was
    // given it. Keep that order when adding a member.
    QTemporaryDir root;
    SwaySession sway;
    FakeAIService service;
    QTemporaryDir keyboardFolder;
    std::unique_ptr<WaylandDesktopBackend> keyboard;
    SwayPointer pointer;
    TavrinProcess app;
    QProcessEnvironment qtField;
    QProcessEnvironment gtkField;

    // Sends one chord without modifiers per character. Keysyms of printable ASCII equal the
    // character codes ('a' is 0x61), so only such text can be typed this way. It stops at the
    // first chord that fails, when the earlier characters have already been sent.
    bool type(const QString &text)
    {
        for (const QChar c : text) {
            const quint32 keysym = c == QLatin1Char(' ') ? XKB_KEY_space : c.toLatin1();
            if (!press({keysym, 0})) {
                return false;
            }
        }
        return true;
    }
    bool press(KeyChord chord)
    {
        // No result from awaitTask and a result that says the chord was not sent both count as
        // failure.
        const std::optional<KeySendResult> sent = awaitTask(keyboard->sendKeyChord(chord));
        return sent && sent->sent;
    }
    // What a Wayland client reads as the selection, through data-control.
    std::optional<QByteArray> paste(const QString &type, bool primary = false) const
    {
        // Without --no-newline wl-paste adds a line break to text, and the exact comparisons in
        // the tests would fail.
        QStringList args {QStringLiteral("--no-newline"), QStringLiteral("--type"), type};
        if (primary) {
            args << QStringLiteral("--primary");
        }
        QProcess process;
        process.setProcessEnvironment(sway.clientEnvironment());
        process.start(QStringLiteral("wl-paste"), args);
        // wl-paste exits with an error when nothing is copied or the type is not offered. That
        // becomes an empty result, so a caller polling with waitUntil simply tries again.
        if (!process.waitForFinished(10000) || process.exitCode() != 0) {
            return std::nullopt;
        }
        return process.readAllStandardOutput();
    }
    bool copy(const QString &text, bool primary = false) const
    {
        QStringList args;
        if (primary) {
            args << QStringLiteral("--primary");
        }
        args << text;
        QProcess process;
        process.setProcessEnvironment(sway.clientEnvironment());
        process.start(QStringLiteral("wl-copy"), args);
        // wl-copy leaves a child in the background that serves the data, so the process started
        // here ends while the copied text stays available.
        return process.waitForFinished(10000) && process.exitCode() == 0;
    }
};

// Null until the whole setup has succeeded, so a test that gets past SetUp can use every member.
// Owned here after the release in SetUpTestSuite and deleted in TearDownTestSuite.
Desktop *desktop = nullptr;
QString desktopFailure;

class OnSway : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // wl-copy comes in the same package as wl-paste, so looking up one of them is enough.
        if (QStandardPaths::findExecutable(QStringLiteral("secret-tool")).isEmpty()
            || QStandardPaths::findExecutable(QStringLiteral("wl-paste")).isEmpty()) {
            desktopFailure = QStringLiteral("secret-tool and wl-clipboard are needed");
            return;
        }
        // Held by made until the end, so each early return below destroys what was built so far
        // and leaves desktop null.
        auto made = std::make_unique<Desktop>();
        if (!made->sway.start(&desktopFailure)) {
            return;
        }
        // The key must be in the keyring and the service listening before the app starts, as the
        // app is given the service's address at its start.
        if (!SecretTool::store(QStringLiteral("com.zundra.ai"),
                QStringLiteral("openrouter-api-key"), testKey, QStringLiteral("Tavrin AI e2e"))
            || !made->service.start()) {
            desktopFailure = QStringLiteral("no key in the keyring or no fake AI service");
            return;
        }
        made->service.setDefault("/chat/completions",
            FakeAIService::Answer::json(200, FakeAIService::chatReply(QStringLiteral("the text"))));
        WaylandDesktopBackend::Options options
            = unreachableWayland(made->keyboardFolder, QStringLiteral("sway"));
        options.waylandSocket = made->sway.waylandSocket();
        options.installCapture = false;
        made->keyboard = std::make_unique<WaylandDesktopBackend>(options);
        // The backend probes the compositor in the background, so canSynthesizeKeys() is asked
        // only once probed() is true. A probe that takes over 10 seconds ends the setup as well.
        if (!waitUntil([&] { return made->keyboard->probed(); }, 10000)
            || !made->keyboard->canSynthesizeKeys()) {
            desktopFailure = QStringLiteral("the user's virtual keyboard was not bound");
            return;
        }
        // Pointer positions are given relative to this size, so it has to match sway's output for
        // the drag coordinates to be screen pixels.
        if (!made->pointer.start(made->sway.waylandSocket(), QSize(1280, 800), &desktopFailure)) {
            return;
        }
        // Written before the app starts on the same root; the first test finds this snippet by
        // typing "wayland greeting".
        writeWaylandSnippet(made->root.path(), QStringLiteral("Kind regards from sway"));
        const QProcessEnvironment session = made->sway.clientEnvironment(QProcessEnvironment());
        // These variables lead the app to this sway and its XWayland, so they have to be set
        // before start().
        for (const QString &name : session.keys()) {
            made->app.extraEnvironment.insert(name, session.value(name));
        }
        // The chain stops at the first step that fails, and the log so far goes into the failure
        // text. Waiting for the indexer too means that no test opens the omnibar before the index
        // is there.
        if (!made->app.start(made->root.path(), made->service.baseURL())
            || !made->app.waitFor("virtual keyboard in use", 10000)
            || !made->app.waitFor("[ApplicationIndexer] Indexed", 30000)) {
            desktopFailure = QStringLiteral("Tavrin did not come up on sway:\n")
                + QString::fromUtf8(made->app.output);
            return;
        }
        made->qtField = made->sway.clientEnvironment();
        // With XWayland also running, the toolkit could pick X11; this forces a Wayland-native
        // window, as GDK_BACKEND does for the GTK field below.
        made->qtField.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        // Turns leak detection off in the field's process, so that leaks reported at its exit do
        // not disturb a test about Tavrin.
        made->qtField.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        made->gtkField = made->sway.clientEnvironment();
        made->gtkField.insert(QStringLiteral("GDK_BACKEND"), QStringLiteral("wayland"));
        desktop = made.release();
    }

    static void TearDownTestSuite()
    {
        // The app is asked to quit while sway and the fake service are still running; deleting the
        // Desktop then takes those down.
        if (desktop) {
            desktop->app.quit();
        }
        delete desktop;
        desktop = nullptr;
    }

    void SetUp() override
    {
        if (!desktop) {
            // Outside the private session a known reason, such as a tool that is not installed,
            // only skips the test. Inside it the same reason is a failure, so the suite cannot
            // pass there by skipping everything.
            if (!inPrivateSession() && !desktopFailure.isEmpty()) {
                GTEST_SKIP() << desktopFailure.toStdString();
            }
            FAIL() << desktopFailure.toStdString();
        }
    }

    // A Wayland-native field of the toolkit, started and focused by sway.
    std::unique_ptr<TextFieldProcess> field(bool gtk)
    {
        auto made = gtk ? std::make_unique<TextFieldProcess>(
                        QStringLiteral(TAVRIN_GTK_ENTRY), QStringList {}, desktop->gtkField)
                        : std::make_unique<TextFieldProcess>(
                            QStringLiteral(TAVRIN_TEXT_FIELD), QStringList {}, desktop->qtField);
        if (!made->start()) {
            return nullptr;
        }
        // sway sends keys to the focused window, so a test that typed before this would reach
        // whatever had the focus earlier. A field that never gets the focus is returned as null,
        // like one that did not start.
        if (!waitUntil(
                [&] { return desktop->sway.focusedProcessId() == made->processId(); }, 10000)) {
            return nullptr;
        }
        return made;
    }
};

// The omnibar, opened by its command-line action over a Wayland-native field, pastes the chosen
// snippet into that field through the virtual keyboard and gives the clipboard back.
TEST_F(OnSway, ASnippetChosenInTheOmnibarIsPastedIntoTheFocusedWaylandField)
{
    Desktop &d = *desktop;
    const std::unique_ptr<TextFieldProcess> target = field(false);
    ASSERT_TRUE(target);
    // Known contents put there before the paste, so that the restore can be checked at the end.
    ASSERT_TRUE(d.copy(QStringLiteral("the user's clipboard")));
    ASSERT_TRUE(d.app.launchAgain({QStringLiteral("--show-omnibar")}));
    ASSERT_TRUE(d.app.waitFor("Window shown", 10000)) << d.app.output.toStdString();
    // The log line tells that the window is shown, not that sway has given it the keyboard. Keys
    // sent in between would land in the field.
    ASSERT_TRUE(waitUntil([&] { return d.sway.focusedProcessId() == d.app.pid(); }, 10000))
        << "the omnibar takes the keyboard";
    ASSERT_TRUE(d.type(QStringLiteral("wayland greeting")));
    settle(300);
    EXPECT_TRUE(d.sway.screenshot(shotPath(QStringLiteral("omnibar-snippet"))));
    ASSERT_TRUE(d.press({XKB_KEY_Return, 0}));
    ASSERT_TRUE(target->waitForText(QStringLiteral("Kind regards from sway"), 15000))
        << target->text().toStdString() << "\n"
        << d.app.output.toStdString();
    EXPECT_EQ(d.sway.focusedProcessId(), target->processId()) << "the field kept the focus";
    // The clipboard is read only after the app reports the restore; an earlier read could still
    // find the snippet in it.
    ASSERT_TRUE(d.app.waitFor("Restored 1 clipboard item(s)", 10000)) << d.app.output.toStdString();
    EXPECT_EQ(d.paste(QStringLiteral("text/plain")), QByteArray("the user's clipboard"));
    EXPECT_TRUE(d.sway.screenshot(shotPath(QStringLiteral("snippet-pasted"))));
}

// The screenshot overlay on XWayland over Wayland windows: a region dragged with the pointer and
// copied, the PNG read back through data-control as a Wayland client would paste it.
TEST_F(OnSway, AScreenshotRegionIsCopiedToTheWaylandClipboard)
{
    Desktop &d = *desktop;
    const std::unique_ptr<TextFieldProcess> target = field(false);
    ASSERT_TRUE(target);
    target->setText(QStringLiteral("pixels under the region"));
    ASSERT_TRUE(target->waitForText(QStringLiteral("pixels under the region")));
    settle(300);
    // Taken before the overlay appears, so it shows the plain screen that the copied region is
    // compared with.
    const QString before = shotPath(QStringLiteral("before-capture"));
    ASSERT_TRUE(d.sway.screenshot(before));
    // The log keeps the lines of earlier tests. With one overlay already logged, the wait below is
    // for the second line and the old one cannot satisfy it.
    const int overlays = d.app.count("📸 Capture overlay up");
    ASSERT_TRUE(d.app.launchAgain({QStringLiteral("--take-screenshot")}));
    ASSERT_TRUE(d.app.waitFor("📸 Capture overlay up", 10000, overlays + 1))
        << d.app.output.toStdString();
    settle(500);
    EXPECT_TRUE(d.sway.screenshot(shotPath(QStringLiteral("capture-overlay"))));
    // From (200, 300) to (420, 460) the region is 220 wide and 160 high, the size and place
    // checked on the copied image below.
    ASSERT_TRUE(d.pointer.drag({200, 300}, {420, 460}));
    ASSERT_TRUE(d.app.waitFor("✅ Editor shown", 10000)) << d.app.output.toStdString();
    ASSERT_TRUE(waitUntil([&] { return d.sway.focusedProcessId() == d.app.pid(); }, 10000))
        << "the editor takes the keyboard";
    settle(300);
    EXPECT_TRUE(d.sway.screenshot(shotPath(QStringLiteral("editor"))));
    bool editorFloats = false;
    // Matched by process and title, as the app can have other windows. If no window matches,
    // editorFloats stays false and the check fails.
    for (const SwaySession::Window &window : d.sway.windows()) {
        if (window.processId == d.app.pid() && window.name == QLatin1String("Screenshot")) {
            editorFloats = window.floating;
        }
    }
    EXPECT_TRUE(editorFloats) << "the editor keeps its own size instead of a tile";
    const int copies = d.app.count("✅ Copied screenshot to clipboard");
    ASSERT_TRUE(d.press({XKB_KEY_c, ShortcutKeyTable::xControl}));
    ASSERT_TRUE(d.app.waitFor("✅ Copied screenshot to clipboard", 10000, copies + 1))
        << d.app.output.toStdString();

    std::optional<QByteArray> png;
    ASSERT_TRUE(waitUntil(
        [&] {
            // Each try overwrites png, so the image used below is the read that ended the wait. An
            // empty answer counts as not there yet.
            png = d.paste(QStringLiteral("image/png"));
            return png && !png->isEmpty();
        },
        10000))
        << "no PNG on the Wayland clipboard";
    // Both images are brought to the same format without alpha, so the comparison is about colours
    // and not about how each PNG was stored.
    const QImage copy = QImage::fromData(*png, "PNG").convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(copy.size(), QSize(220, 160));
    const QImage screen = QImage(before).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(copy, screen.copy(QRect(200, 300, 220, 160))) << "the screen's own pixels";
    EXPECT_TRUE(d.sway.screenshot(shotPath(QStringLiteral("copied"))));
}

// Escape on the overlay closes it: the keyboard reaches an XWayland window sway does not manage.
TEST_F(OnSway, EscapeClosesTheCaptureOverlay)
{
    Desktop &d = *desktop;
    const std::unique_ptr<TextFieldProcess> target = field(true);
    ASSERT_TRUE(target);
    const int overlays = d.app.count("📸 Capture overlay up");
    ASSERT_TRUE(d.app.launchAgain({QStringLiteral("--take-screenshot")}));
    ASSERT_TRUE(d.app.waitFor("📸 Capture overlay up", 10000, overlays + 1))
        << d.app.output.toStdString();
    settle(300);
    ASSERT_TRUE(d.press({XKB_KEY_Escape, 0}));
    ASSERT_TRUE(d.app.waitFor("🔵 OVERLAY: Local ESC detected", 10000))
        << d.app.output.toStdString();
    // The overlay's log line alone does not prove that the keyboard went back; sway's focus and
    // the typed "z" arriving in the field do.
    ASSERT_TRUE(waitUntil([&] { return d.sway.focusedProcessId() == target->processId(); }, 10000))
        << "the field has the keyboard again";
    ASSERT_TRUE(d.type(QStringLiteral("z")));
    EXPECT_TRUE(target->waitForText(QStringLiteral("z"))) << target->text().toStdString();
}

// An AI shortcut of the omnibar on text selected with the keyboard in a Wayland-native field: the
// selection comes through PRIMARY, the answer replaces it. Opened again with nothing newly
// selected, the omnibar asks for the text instead of taking PRIMARY's old one.
TEST_F(OnSway, AnAIShortcutRunsOnTextSelectedInAWaylandField)
{
    Desktop &d = *desktop;
    // Counts AI requests over both toolkits and is compared with the totals of the log and the
    // service. The test therefore relies on no request having been made earlier in the suite.
    int rounds = 0;
    for (const bool gtk : {false, true}) {
        SCOPED_TRACE(gtk ? "GTK 3 on Wayland" : "Qt on Wayland");
        const std::unique_ptr<TextFieldProcess> target = field(gtk);
        ASSERT_TRUE(target);
        target->setText(QStringLiteral("I wrote teh text"));
        ASSERT_TRUE(target->waitForText(QStringLiteral("I wrote teh text")));
        // The cursor goes to the end, then two Ctrl+Shift+Left steps extend the selection
        // backwards by a word each: first "text", then "teh text".
        ASSERT_TRUE(d.press({XKB_KEY_End, 0}));
        for (int word = 0; word < 2; ++word) {
            ASSERT_TRUE(
                d.press({XKB_KEY_Left, ShortcutKeyTable::xShift | ShortcutKeyTable::xControl}));
        }
        ASSERT_TRUE(waitUntil(
            [&] { return d.paste(QStringLiteral("text/plain"), true) == QByteArray("teh text"); },
            10000))
            << "the field's selection is PRIMARY";

        // The omnibar opens twice per round, so the first opening waits for shown + 1 and the
        // second for shown + 2.
        const int shown = d.app.count("Window shown");
        ASSERT_TRUE(d.app.launchAgain({QStringLiteral("--show-omnibar")}));
        ASSERT_TRUE(d.app.waitFor("Window shown", 10000, shown + 1)) << d.app.output.toStdString();
        ASSERT_TRUE(waitUntil([&] { return d.sway.focusedProcessId() == d.app.pid(); }, 10000));
        ASSERT_TRUE(d.type(QStringLiteral("fix gram")));
        ASSERT_TRUE(d.press({XKB_KEY_Return, 0}));
        // rounds is raised within this call: the first toolkit waits for one success and the
        // second for two, and the request count on the next line is compared with the raised
        // value.
        ASSERT_TRUE(d.app.waitFor("AI API success", 20000, ++rounds)) << d.app.output.toStdString();
        ASSERT_EQ(d.service.requestCount("/chat/completions"), rounds);
        EXPECT_TRUE(d.service.requests("/chat/completions").back().body.contains("teh text"))
            << "the selection was sent";
        settle(300);
        EXPECT_TRUE(d.sway.screenshot(
            shotPath(gtk ? QStringLiteral("ai-answer-gtk") : QStringLiteral("ai-answer-qt"))));
        // The first Return ran the shortcut; this one, with the answer on show, puts it in place
        // of the selection.
        ASSERT_TRUE(d.press({XKB_KEY_Return, 0}));
        EXPECT_TRUE(target->waitForText(QStringLiteral("I wrote the text"), 15000))
            << target->text().toStdString() << "\n"
            << d.app.output.toStdString();
        EXPECT_TRUE(
            waitUntil([&] { return d.sway.focusedProcessId() == target->processId(); }, 10000))
            << "the field has the keyboard again";

        // Nothing selected since: PRIMARY still holds "teh text", which is not taken again.
        const int manual = d.app.count("No text captured, enabling manual input mode");
        ASSERT_TRUE(d.app.launchAgain({QStringLiteral("--show-omnibar")}));
        ASSERT_TRUE(d.app.waitFor("Window shown", 10000, shown + 2)) << d.app.output.toStdString();
        ASSERT_TRUE(waitUntil([&] { return d.sway.focusedProcessId() == d.app.pid(); }, 10000));
        ASSERT_TRUE(d.type(QStringLiteral("fix gram")));
        ASSERT_TRUE(d.press({XKB_KEY_Return, 0}));
        ASSERT_TRUE(
            d.app.waitFor("No text captured, enabling manual input mode", 10000, manual + 1))
            << d.app.output.toStdString();
        // Still the same total: asking for the text must not send a request.
        EXPECT_EQ(d.service.requestCount("/chat/completions"), rounds);
        settle(300);
        EXPECT_TRUE(d.sway.screenshot(
            shotPath(gtk ? QStringLiteral("ai-asks-gtk") : QStringLiteral("ai-asks-qt"))));
        const int hidden = d.app.count("hideWindow called");
        // Escape is sent again about every second until a new hide is logged, so the loop does not
        // depend on how many presses it takes. The next toolkit's round then starts with the
        // omnibar closed.
        ASSERT_TRUE(waitUntil(
            [&] {
                d.press({XKB_KEY_Escape, 0});
                return d.app.waitFor("hideWindow called", 1000, hidden + 1);
            },
            10000))
            << d.app.output.toStdString();
    }
    // Checked after both rounds on all the app has logged since its start.
    EXPECT_FALSE(d.app.output.contains("teh text")) << "the selection never reaches the log";
}

// The omnibar's answer copied with Ctrl+Enter is on the clipboard of Wayland clients.
TEST_F(OnSway, AnAIAnswerCopiedFromTheOmnibarReachesWaylandClients)
{
    Desktop &d = *desktop;
    const std::unique_ptr<TextFieldProcess> target = field(false);
    ASSERT_TRUE(target);
    target->setText(QStringLiteral("teh words"));
    ASSERT_TRUE(target->waitForText(QStringLiteral("teh words")));
    // End and then Shift+Home select the whole line, "teh words".
    ASSERT_TRUE(d.press({XKB_KEY_End, 0}));
    ASSERT_TRUE(d.press({XKB_KEY_Home, ShortcutKeyTable::xShift}));
    ASSERT_TRUE(waitUntil(
        [&] { return d.paste(QStringLiteral("text/plain"), true) == QByteArray("teh words"); },
        10000));
    // A known clipboard text, so that "the text" found there later can only have come from the
    // Ctrl+Enter below. PRIMARY, which holds the selection, is separate and is not touched.
    ASSERT_TRUE(d.copy(QStringLiteral("the user's clipboard")));
    const int shown = d.app.count("Window shown");
    const int answers = d.app.count("AI API success");
    ASSERT_TRUE(d.app.launchAgain({QStringLiteral("--show-omnibar")}));
    ASSERT_TRUE(d.app.waitFor("Window shown", 10000, shown + 1)) << d.app.output.toStdString();
    ASSERT_TRUE(waitUntil([&] { return d.sway.focusedProcessId() == d.app.pid(); }, 10000));
    ASSERT_TRUE(d.type(QStringLiteral("fix gram")));
    ASSERT_TRUE(d.press({XKB_KEY_Return, 0}));
    ASSERT_TRUE(d.app.waitFor("AI API success", 20000, answers + 1)) << d.app.output.toStdString();
    settle(200);
    ASSERT_TRUE(d.press({XKB_KEY_Return, ShortcutKeyTable::xControl}));
    EXPECT_TRUE(waitUntil(
        [&] { return d.paste(QStringLiteral("text/plain")) == QByteArray("the text"); }, 10000))
        << d.paste(QStringLiteral("text/plain")).value_or("(none)").toStdString();
    EXPECT_EQ(target->text(), QStringLiteral("teh words")) << "copied, not pasted";
}

// The rule itself, on sway's real PRIMARY: what was selected before the app came, what was
// taken once, what changed after the omnibar opened and our own data are never taken.
TEST_F(OnSway, PrimaryIsTakenOnlyWhenNewSinceThePreviousCapture)
{
    Desktop &d = *desktop;
    // Has to come before the backend is made, as it plays the selection that was there before the
    // app.
    ASSERT_TRUE(d.copy(QStringLiteral("selected before the start"), true));
    QTemporaryDir folder;
    WaylandDesktopBackend::Options options = unreachableWayland(folder, QStringLiteral("sway"));
    options.waylandSocket = d.sway.waylandSocket();
    options.installCapture = false;
    WaylandDesktopBackend backend(options);
    ASSERT_TRUE(waitUntil([&] { return backend.probed(); }, 10000));
    ClipboardControl *control = backend.clipboardControl();
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(backend.facilities().at(size_t(DesktopFacility::Selection)).works);
    DeferredTextCapture capture;
    capture.setBackend(&backend);
    // Only PRIMARY is allowed as a source, so a captured text cannot have come by another way.
    capture.setSources(DeferredTextCapture::PrimarySelectionSource);
    // There are two levels of optional: the outer is empty when the task gave no result, the inner
    // when nothing was captured. The first becomes "?", so a capture that never finished cannot
    // pass for the expected nullopt.
    const auto captured = [&] {
        return awaitTask(capture.captureText())
            .value_or(std::optional<QString> {QStringLiteral("?")});
    };
    // When wl-copy has ended, this backend may not have heard of the change yet. Waiting for the
    // owner count to rise makes sure that the following step runs after the change is known.
    const auto selectElsewhere = [&](const QString &text) {
        const quint64 before = control->ownerChanges(ClipboardControl::Selection::Primary);
        return d.copy(text, true) && waitUntil([&] {
            return control->ownerChanges(ClipboardControl::Selection::Primary) > before;
        });
    };

    // storePreviousApp() stands for the omnibar's opening and captured() for the capture that
    // follows; each case below differs in what happens before or between the two.
    capture.storePreviousApp();
    EXPECT_EQ(captured(), std::nullopt) << "selected before the app came";

    ASSERT_TRUE(selectElsewhere(QStringLiteral("newly selected")));
    capture.storePreviousApp();
    EXPECT_EQ(captured(), QStringLiteral("newly selected"));
    capture.storePreviousApp();
    EXPECT_EQ(captured(), std::nullopt) << "taken by the previous capture";

    // The order is turned round here: the opening comes first and the selection changes after it,
    // so even a new text is refused.
    capture.storePreviousApp();
    ASSERT_TRUE(selectElsewhere(QStringLiteral("selected after the opening")));
    EXPECT_EQ(captured(), std::nullopt) << "a change once the omnibar is open";

    control->write(ClipboardControl::Selection::Primary,
        {{QStringLiteral("text/plain;charset=utf-8"), QByteArray("our own")}});
    // Ownership must be confirmed before the opening is marked; otherwise the case could run
    // against the text selected in the step before.
    ASSERT_TRUE(waitUntil([&] { return control->holdsOwn(ClipboardControl::Selection::Primary); }));
    capture.storePreviousApp();
    EXPECT_EQ(captured(), std::nullopt) << "our own data";
}

} // namespace
