/*
 * Runs the X11 desktop backend against a live X session, with helper processes that own text
 * fields and with xdotool and xclip acting as the user and as another program. BackendChoice
 * changes the environment and checks which backend the factory creates. X11DesktopBackendTest
 * gives its tests a backend and a bridge from coroutines to plain test code, and
 * SelectionReadsTest adds parameters to that fixture. Focus, key delivery and bus registration
 * settle some time after the call that asks for them, so many checks poll with a time limit.
 */
#include "platform/x11/X11DesktopBackend.h"
#include "platform/core/Log.h"
#include "platform/desktop/DesktopBackend.h"
#include "tests/support/lib/AwaitTask.h"
#include "tests/support/lib/DesktopTools.h"
#include "tests/support/lib/SessionFacility.h"
#include "tests/support/lib/TextFieldProcess.h"
#include "tests/support/lib/WaitUntil.h"

#include <X11/keysym.h>

#include <QClipboard>
#include <QCoro/QCoroTask>
#include <QGuiApplication>
#include <QProcess>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Restores an environment variable when the scope ends.
class EnvScope
{
public:
    // The initialisers save the old state before the body changes it. A null value removes the
    // variable, so a table row can ask for one that is not set, which is different from one set to
    // nothing.
    EnvScope(const char *name, const char *value)
        : name(name), had(qEnvironmentVariableIsSet(name)), old(qgetenv(name))
    {
        if (value) {
            qputenv(name, value);
        } else {
            qunsetenv(name);
        }
    }
    ~EnvScope() { had ? qputenv(name, old) : qunsetenv(name); }

private:
    // Only the pointer is kept, so the name must outlive the scope; the callers pass string
    // literals.
    const char *name;
    // qgetenv() returns an empty array both for an unset variable and for an empty one, so this
    // flag decides whether the destructor writes the value back or removes the variable.
    bool had;
    QByteArray old;
};

struct BackendCase
{
    const char *label;
    // A null here or in sessionType means that the variable is unset while the backend is created.
    const char *forced;
    const char *sessionType;
    const char *expected;
};

void PrintTo(const BackendCase &c, std::ostream *os)
{
    *os << c.label;
}

class BackendChoice : public testing::TestWithParam<BackendCase>
{
};

TEST_P(BackendChoice, FollowsTheSessionTypeAndTheOverride)
{
    if (!DesktopTools::hasX11Desktop()) {
        TAVRIN_SKIP_OUTSIDE_SESSION() << "needs the private desktop session (X11)";
    }
    const BackendCase &c = GetParam();
    // Both scopes must be open before create() runs. They close when the test ends, so the next
    // row starts from the process's own environment again.
    EnvScope forced("TAVRIN_DESKTOP_BACKEND", c.forced);
    EnvScope session("XDG_SESSION_TYPE", c.sessionType);
    const std::unique_ptr<DesktopBackend> backend = DesktopBackend::create();
    EXPECT_EQ(backend->name(), QString::fromLatin1(c.expected));
    // The branch follows the backend that was really created, not the expected one, so after a
    // wrong choice the checks below still fit the object at hand.
    if (backend->name() == QLatin1String("x11")) {
        EXPECT_TRUE(backend->isAvailable());
        EXPECT_TRUE(backend->canSynthesizeKeys());
    } else {
        // Wayland works in part (through XWayland here) and never types for the user; none
        // works not at all. Both say why.
        EXPECT_EQ(backend->isAvailable(), backend->name() == QLatin1String("wayland"));
        EXPECT_FALSE(backend->canSynthesizeKeys());
        EXPECT_FALSE(backend->unavailableReason().isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Sessions, BackendChoice,
    testing::Values(BackendCase {"x11Session", nullptr, "x11", "x11"},
        BackendCase {"unknownSessionWithDisplay", nullptr, nullptr, "x11"},
        // XWayland would let an X11 connection succeed, but not reach Wayland clients.
        BackendCase {"waylandSession", nullptr, "wayland", "wayland"},
        BackendCase {"forcedNone", "none", "x11", "none"},
        BackendCase {"forcedX11", "x11", "wayland", "x11"}),
    [](const testing::TestParamInfo<BackendCase> &info) { return std::string(info.param.label); });

class X11DesktopBackendTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!DesktopTools::hasX11Desktop()) {
            TAVRIN_SKIP_OUTSIDE_SESSION() << "needs the private desktop session (X11)";
        }
    }

    // Runs a coroutine to its end from ordinary test code: waiter stores the value in result while
    // waitUntil polls for up to 15 s. On a timeout it records a failure and returns a default T,
    // so the caller carries on with an empty value and T must be default-constructible.
    template<typename T>
    static T await(QCoro::Task<T> task)
    {
        std::optional<T> result;
        // A lambda coroutine reaches its captures through the lambda object and does not copy them
        // into its frame. The lambda therefore needs a name that lives as long as the running
        // task; calling a temporary would leave the captures dangling.
        auto waiter = [&]() -> QCoro::Task<> { result = co_await std::move(task); };
        auto running = waiter();
        waitUntil([&] { return result.has_value(); }, 15000);
        EXPECT_TRUE(result.has_value());
        return result.value_or(T {});
    }

    // Built with the fixture, before SetUp() runs, so its constructor also runs where the tests
    // are then skipped for want of an X11 desktop.
    X11DesktopBackend backend;
};

TEST_F(X11DesktopBackendTest, NamesTheFrontmostApplicationAndActivatesAnother)
{
    TextFieldProcess first(QStringLiteral(TAVRIN_TEXT_FIELD));
    TextFieldProcess second(QStringLiteral(TAVRIN_TEXT_FIELD), {QStringLiteral("--text-edit")});
    ASSERT_TRUE(first.start());
    ASSERT_TRUE(second.start());
    // The second window was started last, so the first is brought forward explicitly rather than
    // relying on which one the window manager left in front.
    ASSERT_TRUE(DesktopTools::activate(first.windowId()));

    const std::optional<FrontmostApplication> front = backend.frontmostApplication();
    ASSERT_TRUE(front.has_value());
    EXPECT_EQ(front->window, first.windowId());
    EXPECT_EQ(front->processId, first.processId());
    EXPECT_EQ(front->executableName, QStringLiteral("tavrin_text_field"));
    EXPECT_EQ(front->wmClassInstance, QStringLiteral("tavrin_text_field"));
    EXPECT_FALSE(front->name.isEmpty());

    // Only the window id is filled in, so activate() has to manage without a process id or a name.
    FrontmostApplication other;
    other.window = second.windowId();
    EXPECT_TRUE(backend.activate(other));
    // The window manager moves the focus in its own time, so the new front application is polled
    // for.
    EXPECT_TRUE(waitUntil(
        [&] {
            const std::optional<FrontmostApplication> now = backend.frontmostApplication();
            return now && now->processId == second.processId();
        },
        10000));
}

// Openbox still names a window hidden with the focus as the active one when no other window
// takes the focus: the omnibar, shown again, took itself for the application the user came from.
TEST_F(X11DesktopBackendTest, AWindowHiddenWithTheFocusIsNoApplicationInFront)
{
    QWidget panel;
    panel.setWindowTitle(QStringLiteral("Hidden with the focus"));
    panel.resize(240, 120);
    panel.show();
    const quint32 window = quint32(panel.winId());
    ASSERT_TRUE(DesktopTools::activate(window));
    // Checked while the panel is visible, to show that this program's own window is reported at
    // all. Otherwise the empty answer after hide() could have another cause.
    const std::optional<FrontmostApplication> shown = backend.frontmostApplication();
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(shown->window, window);
    EXPECT_EQ(shown->processId, QCoreApplication::applicationPid());

    panel.hide();
    EXPECT_TRUE(waitUntil([&] { return !backend.frontmostApplication().has_value(); }, 5000))
        << "the hidden window is still named";
    // Guards the premise: had the active window changed, the empty answer above would not show
    // that the backend tells a hidden window from a visible one.
    EXPECT_EQ(DesktopTools::activeWindow(), window)
        << "the window manager moved the focus elsewhere: the case is not met";
}

TEST_F(X11DesktopBackendTest, SendsKeysOnlyAfterTheUserLetsGoOfTheModifiers)
{
    TextFieldProcess field(QStringLiteral(TAVRIN_TEXT_FIELD));
    ASSERT_TRUE(field.start());
    ASSERT_TRUE(DesktopTools::activate(field.windowId()));

    ASSERT_TRUE(DesktopTools::xdotool({QStringLiteral("keydown"), QStringLiteral("shift")}));
    std::optional<KeySendResult> result;
    auto send = [&]() -> QCoro::Task<> {
        result = co_await backend.sendKeyChord(KeyChord {XK_a, 0});
    };
    // A QCoro task starts running when it is called, so the send is already under way here and
    // goes on whenever the event loop turns.
    auto running = send();
    // A condition that never holds makes this a 300 ms pause, long enough for a send that ignored
    // Shift to show up in result.
    waitUntil([] { return false; }, 300);
    EXPECT_FALSE(result.has_value()) << "waits while Shift is held";
    ASSERT_TRUE(DesktopTools::xdotool({QStringLiteral("keyup"), QStringLiteral("shift")}));
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }, 5000));
    EXPECT_TRUE(result->sent) << result->failure.toStdString();
    EXPECT_TRUE(field.waitForText(QStringLiteral("a"))) << "a lower-case a: Shift was up";

    // XK_b with the mask for Shift must arrive as a capital B, so the backend has to press Shift
    // itself. The field still holds the first letter, hence "aB".
    const KeySendResult chord = await(backend.sendKeyChord(KeyChord {XK_b, 0x0001}));
    EXPECT_TRUE(chord.sent);
    EXPECT_TRUE(field.waitForText(QStringLiteral("aB")));
    EXPECT_FALSE(backend.modifiersHeld()) << "no key left down";
}

TEST_F(X11DesktopBackendTest, SendsAnywayAfterTwoSecondsOfAHeldModifier)
{
    TextFieldProcess field(QStringLiteral(TAVRIN_TEXT_FIELD));
    ASSERT_TRUE(field.start());
    ASSERT_TRUE(DesktopTools::activate(field.windowId()));
    ASSERT_TRUE(DesktopTools::xdotool({QStringLiteral("keydown"), QStringLiteral("Super_L")}));
    // Opened before the send, so the warning logged during it falls inside the capture.
    Log::Capture log;
    const std::optional<KeySendResult> result = awaitTask(backend.sendKeyChord(KeyChord {XK_a, 0}));
    // Released before the result is checked: a failing ASSERT leaves the test at once, and the key
    // would stay down in the X server for the tests that follow.
    ASSERT_TRUE(DesktopTools::xdotool({QStringLiteral("keyup"), QStringLiteral("Super_L")}));
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->sent);
    EXPECT_TRUE(log.contains(
        QStringLiteral("⚠️ Modifier keys still held after 2 s - sending A anyway")));
}

TEST_F(X11DesktopBackendTest, TellsWhetherPrimaryBelongsToTheApplication)
{
    TextFieldProcess first(QStringLiteral(TAVRIN_TEXT_FIELD));
    TextFieldProcess second(QStringLiteral(TAVRIN_TEXT_FIELD));
    ASSERT_TRUE(first.start());
    ASSERT_TRUE(second.start());
    FrontmostApplication a {first.windowId(), first.processId()};
    FrontmostApplication b {second.windowId(), second.processId()};

    ASSERT_TRUE(first.setPrimary(QStringLiteral("from the first")));
    // The owner is not the window in a.window, so comparing the two window ids alone would answer
    // no here.
    EXPECT_TRUE(backend.primarySelectionBelongsTo(a))
        << "Qt owns PRIMARY with a hidden window of its own";
    EXPECT_FALSE(backend.primarySelectionBelongsTo(b));

    // A selection has one owner at a time, so this claim takes PRIMARY away from the first process
    // and both answers must swap.
    ASSERT_TRUE(second.setPrimary(QStringLiteral("from the second")));
    EXPECT_FALSE(backend.primarySelectionBelongsTo(a));
    EXPECT_TRUE(backend.primarySelectionBelongsTo(b));
}

TEST_F(X11DesktopBackendTest, ReadsTheFocusedFieldsSelectionOverTheAccessibilityBus)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Qt normally turns its accessibility support on only when the session asks for it. These
    // variables force it on, and only in the child, since they go into a copy of the environment.
    environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_ACCESSIBILITY"), QStringLiteral("1"));
    TextFieldProcess field(QStringLiteral(TAVRIN_TEXT_FIELD), {}, environment);
    ASSERT_TRUE(field.start());
    ASSERT_TRUE(DesktopTools::activate(field.windowId()));
    field.setText(QStringLiteral("one 😀 two"));
    ASSERT_TRUE(field.select(4, 2)); // the emoji: two UTF-16 units

    AccessibleSelection selection;
    // The field registers on the bus shortly after it starts.
    waitUntil(
        [&] {
            selection = await(backend.accessibleSelection(field.processId()));
            return selection.text.has_value();
        },
        15000);
    ASSERT_TRUE(selection.answered) << selection.failure.toStdString();
    EXPECT_EQ(selection.text, QStringLiteral("😀"));
    // The emoji is two UTF-16 units but one code point, so with a start of 4 both an end of 5 and
    // an end of 6 pass; only the order is checked.
    EXPECT_GT(selection.selectionEnd, selection.selectionStart);
    EXPECT_FALSE(selection.role.isEmpty());
}

// A GTK application also answers on a connection of its own, which the toolkit library that
// used to read it here served from the GUI thread's main context while a worker used it too:
// the whole program then hung in the first read.
TEST_F(X11DesktopBackendTest, ReadsAGtkEntrysSelectionTwentyTimesWhileTheEventLoopRuns)
{
    TextFieldProcess entry(QStringLiteral(TAVRIN_GTK_ENTRY));
    ASSERT_TRUE(entry.start()) << "the GTK entry did not start (python3-gi, gir1.2-gtk-3.0)";
    ASSERT_TRUE(DesktopTools::activate(entry.windowId()));
    const QString text = QStringLiteral("I wrote teh text here and more");
    entry.setText(text);
    ASSERT_TRUE(entry.select(8, 8));

    AccessibleSelection selection;
    // The entry registers on the bus shortly after it starts.
    waitUntil(
        [&] {
            selection = await(backend.accessibleSelection(entry.processId()));
            return selection.text.has_value();
        },
        15000);
    ASSERT_TRUE(selection.answered) << selection.failure.toStdString();
    ASSERT_EQ(selection.text, QStringLiteral("teh text"));
    EXPECT_FALSE(selection.role.isEmpty());

    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        // The start runs from 0 to 9 twice and differs from the round before, so a stale answer
        // fails. Round 13 gives start 3 and expects "rote " with offsets 3 and 8; the furthest end
        // is 14, well within the 30 characters.
        const int start = round % 10;
        ASSERT_TRUE(entry.select(start, 5));
        // A marker queued before the read: it is delivered while the read goes on.
        bool markerSeen = false;
        QTimer::singleShot(0, [&] { markerSeen = true; });
        selection = await(backend.accessibleSelection(entry.processId()));
        // False if the read blocked this thread instead of letting the event loop turn.
        EXPECT_TRUE(markerSeen);
        ASSERT_TRUE(selection.answered) << selection.failure.toStdString();
        EXPECT_EQ(selection.text, text.mid(start, 5));
        // The text is plain ASCII, so characters and UTF-16 units count the same and exact offsets
        // can be compared.
        EXPECT_EQ(selection.selectionStart, start);
        EXPECT_EQ(selection.selectionEnd, start + 5);
    }
}

struct ReadCase
{
    const char *label;
    const char *selection;
    const char *target;
    // By how much the count must rise during one run of xclip.
    quint64 counted;
};

void PrintTo(const ReadCase &c, std::ostream *os)
{
    *os << c.label;
}

// The fixture already derives from testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class SelectionReadsTest
    : public X11DesktopBackendTest
    , public testing::WithParamInterface<ReadCase>
{
};

// xclip asks our own X connection, so the test's event loop must keep answering while it runs.
TEST_P(SelectionReadsTest, CountsAnotherProgramReadingOurSelectionButNotItsFormatList)
{
    const ReadCase &c = GetParam();
    // Setting the text makes this process the owner of both selections, so either table value of
    // selection leads xclip here.
    QGuiApplication::clipboard()->setText(QStringLiteral("ours"), QClipboard::Clipboard);
    QGuiApplication::clipboard()->setText(QStringLiteral("ours"), QClipboard::Selection);
    const std::optional<SelectionReads> before = backend.selectionReads();
    ASSERT_TRUE(before.has_value()) << "the xcb platform's requests are seen";

    QProcess xclip;
    xclip.start(QStringLiteral("xclip"),
        {QStringLiteral("-selection"), QString::fromLatin1(c.selection), QStringLiteral("-t"),
            QString::fromLatin1(c.target), QStringLiteral("-o")});
    ASSERT_TRUE(xclip.waitForStarted(5000));
    // QProcess::waitForFinished() would block this thread without running its event loop, and
    // xclip would wait in vain for the selection's contents.
    ASSERT_TRUE(waitUntil([&] { return xclip.state() == QProcess::NotRunning; }, 15000));
    // Its answer came from our connection, after the request went past the watch.
    ASSERT_EQ(xclip.exitCode(), 0);
    EXPECT_FALSE(xclip.readAllStandardOutput().isEmpty());
    const std::optional<SelectionReads> after = backend.selectionReads();
    ASSERT_TRUE(after.has_value());
    // The count may already include earlier reads, so only the difference over this one run is
    // compared.
    EXPECT_EQ(after->count - before->count, c.counted);
}

// A TARGETS request is answered with the formats on offer, not the contents. That run therefore
// still prints something but must add 0 to the count.
INSTANTIATE_TEST_SUITE_P(Requests, SelectionReadsTest,
    testing::Values(ReadCase {"clipboardText", "clipboard", "UTF8_STRING", 1},
        ReadCase {"primaryText", "primary", "UTF8_STRING", 1},
        ReadCase {"clipboardFormatList", "clipboard", "TARGETS", 0}),
    [](const testing::TestParamInfo<ReadCase> &info) { return std::string(info.param.label); });

} // namespace
