/*
 * Drives the launcher panel through a real X11 session: xdotool sends keys and clicks, and the
 * results are read from the view model, the X server and a text field in another process. The
 * fixture gives that field the focus first, so it is the place the panel opens over and returns
 * to. Real time bounds the waits, while the app's delays run on a fake clock in the index harness,
 * which moves only when a test advances it. Tests that need other options set a hook and build the
 * window again, and the hot key then acts on the new one.
 */
#include "app/ai/AITransformService.h"
#include "app/dictation/ClipboardPasteHelper.h"
#include "app/dictation/DeferredTextCapture.h"
#include "app/dictation/PasteQueue.h"
#include "app/omnibar/CustomTextField.h"
#include "app/omnibar/OmnibarView.h"
#include "app/omnibar/OmnibarWindow.h"
#include "platform/core/Log.h"
#include "platform/x11/GlobalShortcutService.h"
#include "platform/x11/X11DesktopBackend.h"
#include "tests/app/dictation/DictationTestSupport.h"
#include "tests/app/omnibar/IndexerHarness.h"
#include "tests/support/lib/DesktopTools.h"
#include "tests/support/lib/SessionFacility.h"
#include "tests/support/lib/TextFieldProcess.h"
#include "tests/support/lib/UsersClipboard.h"
#include "tests/support/lib/WaitUntil.h"
#include "tests/support/lib/XQuery.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

bool xdotool(const QStringList &args)
{
    return DesktopTools::xdotool(args);
}

// The panel in the private session, shown by its own Alt+Space grab, over a text field of
// another process; snippet pastes and the capture go through the real X11 backend.
class OmnibarWindowDesktopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!DesktopTools::hasX11Desktop()) {
            TAVRIN_SKIP_OUTSIDE_SESSION() << "needs the private desktop session (X11)";
        }
        // The field takes the focus before the panel exists, because the tests expect the focus,
        // and pasted text, to land there when the panel closes.
        ASSERT_TRUE(field.start());
        ASSERT_TRUE(DesktopTools::activate(field.windowId()));
        backend = std::make_unique<X11DesktopBackend>();
        // Only a raw pointer is shared; the fixture keeps ownership, so TearDown clears it before
        // the backend is destroyed.
        DesktopBackend::setShared(backend.get());
        index.snippets = {TextSnippet {QUuid::createUuid(), QStringLiteral("Greeting"), {},
            QStringLiteral("Kind regards"), true}};
        // The order matters: the launch test compares its path with entry 0, the calendar. With
        // the eight below there are ten names ending in "Tool", so a search for "tool" lists ten
        // rows.
        index.scanned = {IndexerHarness::app(QStringLiteral("Calendar Tool")),
            IndexerHarness::app(QStringLiteral("Clock Tool"))};
        // More than fit without scrolling.
        for (const char *name : {"Draw", "Edit", "Find", "Map", "Mix", "Paint", "Scan", "Type"}) {
            index.scanned.push_back(
                IndexerHarness::app(QLatin1String(name) + QStringLiteral(" Tool")));
        }
        // The window's options take a pointer to the indexer, so the index has to be made before
        // the window.
        index.make().publishScan(index.scanned);
        makeWindow();
        shortcuts = std::make_unique<GlobalShortcutService>(*backend, index.defaults);
        // This combination has to match the alt+space that open() sends.
        shortcuts->define(QStringLiteral("showOmnibar"),
            KeyboardShortcut::fromFlags(49, KeyboardShortcut::flagOption));
        // The callback looks up the window member at each press, so makeWindow() can replace the
        // panel without defining the hot key again.
        shortcuts->onKeyUp(QStringLiteral("showOmnibar"), [this] { window->toggleWindow(); });
        // A key sent before the grab is active would not reach the panel, so no test starts until
        // the status says so.
        ASSERT_TRUE(waitUntil(
            [&] {
                return shortcuts->status(QStringLiteral("showOmnibar"))
                    == GlobalShortcutService::Status::Active;
            },
            5000));
    }
    // Builds the panel from the fixture's present state and may be called again within a test. The
    // old window goes first, so two panels never exist side by side. The options carry raw
    // pointers into the index and the backend, which therefore have to outlive the window.
    void makeWindow()
    {
        window.reset();
        OmnibarWindow::Options options;
        options.viewModel.indexer = index.indexer.get();
        options.viewModel.defaults = &index.defaults;
        // Records the call and starts nothing, so a test can compare both the path and the time
        // that came with it.
        options.viewModel.launch
            = [this](const QString &path, std::optional<quint32> time, QString *) {
                  launched << path;
                  launchTime = time;
                  return true;
              };
        options.defaults = &index.defaults;
        options.desktop = backend.get();
        // Runs after the defaults are filled in, so a test can override any of them. The hook is
        // empty unless a test sets it.
        if (configure) {
            configure(options);
        }
        window = std::make_unique<OmnibarWindow>(options);
    }
    // Leaves a hook that refers to both arguments, so makeWindow() may be called again only while
    // they are alive. A test that needs further options has to wrap this hook, as assigning a new
    // one drops the AI services.
    void useAI(AIStack &ai, AITransformService &transform)
    {
        index.shortcuts = {IndexerHarness::shortcut(QStringLiteral("Fix Spelling"))};
        // The same apps are published again so that the index is rebuilt with the shortcut set
        // above.
        index.indexer->publishScan(index.scanned);
        configure = [&](OmnibarWindow::Options &options) {
            options.viewModel.config = &ai.env.config;
            options.viewModel.transformService = &transform;
            options.viewModel.catalogue = &ai.env.catalogue;
        };
        makeWindow();
    }
    // The hot key goes before the window its callback uses, and the window before the backend it
    // points to. After a skipped SetUp the pointers are null and the resets do nothing.
    void TearDown() override
    {
        shortcuts.reset();
        window.reset();
        DesktopBackend::setShared(nullptr);
        // Cleared here rather than in the test that sets it, so that a failed assertion there
        // cannot leave later tests in this process without a compositor.
        qunsetenv("TAVRIN_NO_COMPOSITOR");
    }

    // The hot key toggles, so the panel has to be hidden beforehand; pressed over a visible panel
    // it would close it and the wait would run out. Both visibility and focus are awaited, because
    // xdotool types into whichever window is active.
    bool open()
    {
        if (!xdotool({QStringLiteral("key"), QStringLiteral("alt+space")})) {
            return false;
        }
        return waitUntil(
            [&] {
                return window->isVisible()
                    && DesktopTools::activeWindow() == quint32(window->winId());
            },
            5000);
    }
    QString typed() const { return window->viewModel().searchText(); }
    // Replaces whatever is in the search field; an empty text only clears it. Waiting for the view
    // model to hold the exact text keeps a caller from reading results while letters are still
    // arriving.
    bool search(const QString &text)
    {
        return xdotool(
                   {QStringLiteral("key"), QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")})
            && (text.isEmpty() || xdotool({QStringLiteral("type"), text}))
            && waitUntil([&] { return typed() == text; }, 5000);
    }
    // The fake clock keeps pace with real time, so the paste's delays pass as they would for
    // a user while the other process reads the clipboard at its own speed.
    bool runClockUntil(const std::function<bool()> &done, int realMs = 10000)
    {
        QElapsedTimer real;
        real.start();
        qint64 advanced = 0;
        return waitUntil(
            [&] {
                // Each poll moves the fake clock by the real time since the last one: polls at 0,
                // 20 and 55 ms advance it by 0, 20 and 35, 55 in total. The time is read before
                // advancing, so whatever the advance itself takes is counted at the next poll.
                const qint64 now = real.elapsed();
                index.clockScope.clock.advance(now - advanced);
                advanced = now;
                return done();
            },
            realMs);
    }
    // Return, then the clock runs up to the paste keys only: the clipboard's return waits on
    // it until the field, however slow under load, has read what was pasted.
    testing::AssertionResult returnPastes(const QString &expected)
    {
        // The listener is connected before Return is pressed, so a quick outcome is not missed.
        // The local context object ends the connection on return, before the lambda's reference to
        // this variable could dangle.
        std::optional<PasteOutcome> sent;
        QObject context;
        QObject::connect(&ClipboardPasteHelper::shared(), &ClipboardPasteHelper::pasteFinished,
            &context, [&](const PasteOutcome &outcome) { sent = outcome; });
        if (!xdotool({QStringLiteral("key"), QStringLiteral("Return")})) {
            return testing::AssertionFailure() << "xdotool failed";
        }
        if (!runClockUntil([&] { return sent.has_value(); })) {
            return testing::AssertionFailure() << "no paste";
        }
        // A finished paste can still have failed to send its keys; reporting its reason here is
        // clearer than a timeout on the field's text.
        if (!sent->keysSent) {
            return testing::AssertionFailure() << "keys not sent: " << sent->failure.toStdString();
        }
        if (!field.waitForText(expected, 10000)) {
            return testing::AssertionFailure()
                << "field holds \"" << field.text().toStdString() << "\"";
        }
        return testing::AssertionSuccess();
    }
    // The card on screen, in the window's coordinates.
    QRect card() const
    {
        // Add the window's root position to get screen coordinates, as the click and drag tests
        // do; the shape test compares the rectangle as it is.
        const OmnibarView &view = window->view();
        return view.cardRect().translated(view.mapTo(window.get(), QPoint(0, 0)));
    }
    void screenshot(const QString &name)
    {
        // The compositor draws what was painted a frame later.
        QTest::qWait(100);
        QDir().mkpath(QStringLiteral(TAVRIN_SCREENSHOT_DIR "/omnibar-session"));
        // The picture is cut from the screen rather than rendered from the widget, so it shows
        // what the compositor made of it. The view's size is used because the X window can be
        // taller than the card.
        const QSize panel = window->view().size();
        const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(
            0, window->x(), window->y(), panel.width(), panel.height());
        shot.save(QStringLiteral(TAVRIN_SCREENSHOT_DIR "/omnibar-session/") + name
            + QStringLiteral(".png"));
    }

    TextFieldProcess field {QStringLiteral(TAVRIN_TEXT_FIELD)};
    IndexerHarness index;
    // Declared ahead of the window and the hot key, which use it, so that it is also destroyed
    // after them.
    std::unique_ptr<X11DesktopBackend> backend;
    std::unique_ptr<OmnibarWindow> window;
    std::unique_ptr<GlobalShortcutService> shortcuts;
    QStringList launched;
    // Stays empty until a launch passes a time along.
    std::optional<quint32> launchTime;
    std::function<void(OmnibarWindow::Options &)> configure;
};

// Follows one everyday round: open, type, leave with Escape, open again and launch. The field
// behind serves as the witness that no key leaked and that the focus came back.
TEST_F(OmnibarWindowDesktopTest, TheHotKeyGivesItTheKeyboardAndEscapeGivesItBack)
{
    ASSERT_TRUE(open()) << "shown and active after the hot key";
    EXPECT_EQ(window->width(), 688);
    // Typed at once: the field has the keyboard from the first key.
    ASSERT_TRUE(xdotool({QStringLiteral("type"), QStringLiteral("clo")}));
    ASSERT_TRUE(waitUntil([&] { return typed() == QStringLiteral("clo"); }, 5000))
        << typed().toStdString();
    EXPECT_TRUE(field.text().isEmpty()) << "nothing reached the field behind";
    ASSERT_FALSE(window->viewModel().results().isEmpty());
    EXPECT_EQ(window->viewModel().results().at(0).title, QStringLiteral("Clock Tool"));
    screenshot(QStringLiteral("results"));

    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    ASSERT_TRUE(waitUntil([&] { return !window->isVisible(); }, 5000));
    EXPECT_TRUE(waitUntil([&] { return DesktopTools::activeWindow() == field.windowId(); }, 5000))
        << "the focus goes back where it came from";

    // The next show starts empty, at the same top edge.
    const int top = window->y();
    ASSERT_TRUE(open());
    EXPECT_TRUE(typed().isEmpty());
    EXPECT_EQ(window->y(), top);
    screenshot(QStringLiteral("empty"));
    ASSERT_TRUE(xdotool({QStringLiteral("type"), QStringLiteral("cal")}));
    ASSERT_TRUE(waitUntil([&] { return typed() == QStringLiteral("cal"); }, 5000));
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
    ASSERT_TRUE(waitUntil([&] { return !launched.isEmpty(); }, 5000));
    EXPECT_EQ(launched.at(0), index.scanned[0].path);
    EXPECT_TRUE(launchTime.has_value() && *launchTime > 0)
        << "the launch carries the hot key's time";
    // Checked without a wait: once the launch has been recorded, the panel has to be hidden
    // already.
    EXPECT_FALSE(window->isVisible());
}

// For its first 0.2 s on the app's clock the panel ignores losing the keyboard to another of
// our own windows, which the hot key's own focus dance can cause; another application taking
// the focus hides it at once, except while the text capture visits the application behind.
TEST_F(OmnibarWindowDesktopTest,
    AClickElsewhereHidesItButNotWithinTheFirstFifthOfASecondOrDuringACapture)
{
    struct Case
    {
        const char *name;
        bool ownWindow;
        // How far the fake clock moves between the panel's appearance and the click.
        qint64 clockMs;
        bool capturing;
        bool hides;
    };
    // The cases at one millisecond below the delay and exactly at it pin the limit: the delay
    // itself already counts as over. The capture case uses the full delay, so only the capture can
    // be what keeps the panel open.
    const Case cases[] = {
        {"own window at once", true, 0, false, false},
        {"own window just before 0.2 s", true, OmnibarWindow::focusMonitorDelayMs - 1, false,
            false},
        {"own window after 0.2 s", true, OmnibarWindow::focusMonitorDelayMs, false, true},
        {"another application at once", false, 0, false, true},
        {"another application during a capture", false, OmnibarWindow::focusMonitorDelayMs, true,
            false},
    };
    bool capturing = false;
    // The flag is captured by reference, so each case can switch it without building a new window.
    configure
        = [&](OmnibarWindow::Options &options) { options.isCapturing = [&] { return capturing; }; };
    makeWindow();
    QWidget own;
    own.setWindowTitle(QStringLiteral("another window of ours"));
    own.setGeometry(40, 40, 300, 200);
    own.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&own));
    XQuery x;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The case before may have left our own window active, so each one starts again from the
        // field.
        ASSERT_TRUE(DesktopTools::activate(field.windowId()));
        ASSERT_TRUE(open());
        capturing = c.capturing;
        // Nothing else moves the fake clock in this loop, so the panel's age at the click is
        // exactly the case's value, however slow the machine is.
        index.clockScope.clock.advance(c.clockMs);
        // Says only whether the delay has passed. In the fourth case it is false and the panel
        // must hide all the same, since the delay does not cover other applications.
        EXPECT_EQ(window->isMonitoringFocus(), c.clockMs >= OmnibarWindow::focusMonitorDelayMs);

        // A point of the other window that the card does not cover.
        const auto target = xcb_window_t(c.ownWindow ? own.winId() : field.windowId());
        // Both rectangles are in root coordinates, which is also what xdotool's mousemove takes.
        const QRect other(x.rootPosition(target), x.size(target));
        const QRect panel = card().translated(x.rootPosition(xcb_window_t(window->winId())));
        std::optional<QPoint> spot;
        // Tries the four corners, 8 pixels inward, and keeps the first that the card leaves free.
        // If all are covered the test stops below instead of clicking the panel itself.
        for (const QPoint &p : {other.topLeft() + QPoint(8, 8), other.bottomLeft() + QPoint(8, -8),
                 other.topRight() + QPoint(-8, 8), other.bottomRight() - QPoint(8, 8)}) {
            if (!panel.contains(p) && !spot) {
                spot = p;
            }
        }
        ASSERT_TRUE(spot.has_value());
        // Created just before the click, so that the focus changes from activating the field and
        // opening the panel are not counted.
        QSignalSpy activeChanged(backend.get(), &DesktopBackend::activeWindowChanged);
        ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QString::number(spot->x()),
            QString::number(spot->y()), QStringLiteral("click"), QStringLiteral("1")}));
        // The click has landed once the other window holds the focus, on the X server and, for
        // our own, in Qt; the panel heard of it before then.
        ASSERT_TRUE(waitUntil(
            [&] {
                return DesktopTools::activeWindow() == target && !activeChanged.isEmpty()
                    && (!c.ownWindow || own.isActiveWindow());
            },
            5000));
        if (c.hides) {
            EXPECT_TRUE(waitUntil([&] { return !window->isVisible(); }, 5000));
        } else {
            EXPECT_TRUE(window->isVisible());
            // The next open() toggles, so a panel that rightly stayed has to be closed by hand.
            window->hideWindow();
        }
        capturing = false;
    }
}

TEST_F(OmnibarWindowDesktopTest, TheWindowAndItsShapesFollowTheCardAndKeepItOnScreen)
{
    XQuery x;
    // The composited round has to come first: the variable set for the plain round stays set until
    // TearDown.
    for (const bool compositor : {true, false}) {
        SCOPED_TRACE(compositor ? "with a compositor" : "without a compositor");
        if (!compositor) {
            qputenv("TAVRIN_NO_COMPOSITOR", "1");
            makeWindow();
        }
        ASSERT_EQ(window->isTranslucent(), compositor);
        // Read again in each round, because makeWindow() gives the panel a new X window.
        const auto id = xcb_window_t(window->winId());
        // The X window keeps one size while the card grows and shrinks; the shapes follow it.
        const QSize full = window->size();
        // Waits until the view has its wanted size and the shape encloses the card. With a
        // compositor the input shape is read, which limits where the pointer is taken; without one
        // it is the bounding shape, which limits what is drawn at all.
        const auto follows = [&](const char *name) {
            const QSize wanted = window->view().sizeHint();
            const auto shape = [&] {
                return compositor ? x.shape(id, XCB_SHAPE_SK_INPUT)
                                  : x.shape(id, XCB_SHAPE_SK_BOUNDING);
            };
            const bool ok = waitUntil(
                [&] { return window->view().size() == wanted && shape().boundingRect() == card(); },
                5000);
            EXPECT_TRUE(ok) << name << ": view " << window->view().height() << " high, wanted "
                            << wanted.height() << "; shape " << shape().boundingRect().height()
                            << " high for a card of " << card().height();
            EXPECT_EQ(x.size(id), full) << name << ": the X window is not resized";
            EXPECT_GE(full.height(), wanted.height()) << name;
            if (compositor) {
                // Compares the whole region, since a shape with gaps could still have the right
                // bounding rectangle.
                EXPECT_EQ(shape(), QRegion(card())) << name << ": only the card takes the pointer";
            }
            screenshot(QStringLiteral("card-%1-%2").arg(compositor ? "composited" : "plain", name));
        };
        ASSERT_TRUE(open());
        const int top = x.rootPosition(id).y();
        follows("empty");

        ASSERT_TRUE(search(QStringLiteral("clo")));
        follows("one-row");
        EXPECT_EQ(x.rootPosition(id).y(), top) << "growing keeps the top edge";

        // Ten rows from the default place would run past the bottom of a 1080-pixel screen.
        ASSERT_TRUE(search(QStringLiteral("tool")));
        follows("scrolling");
        const QRect visible = window->screen()->availableGeometry();
        // The card's bottom counts from the window's top, so the two are added: a window at y 100
        // with a card bottom of 899 ends at 999, within the 1079 of a free 1080-pixel screen.
        EXPECT_LE(x.rootPosition(id).y() + card().bottom(), visible.bottom())
            << "the whole list on screen";
        // The panel may be lifted to make room, but never pushed down.
        EXPECT_LE(x.rootPosition(id).y(), top);

        // Hidden while lifted: the user's own place is kept, and the next show is back there.
        ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
        ASSERT_TRUE(waitUntil([&] { return !window->isVisible(); }, 5000));
        const std::optional<QPointF> saved = window->loadSavedPosition();
        ASSERT_TRUE(saved.has_value());
        // The stored y is in the flipped coordinate system, so it is converted back before the
        // comparison. It has to equal the first top edge and not the lifted one.
        EXPECT_EQ(qRound(OmnibarWindow::flipped(saved->y())), top);
        ASSERT_TRUE(open());
        follows("shown-again");
        EXPECT_TRUE(waitUntil([&] { return x.rootPosition(id).y() == top; }, 5000))
            << x.rootPosition(id).y() << " for " << top;
        // Leaves the panel hidden, as open() in the next round needs.
        ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
        ASSERT_TRUE(waitUntil([&] { return !window->isVisible(); }, 5000));
    }
}

TEST_F(OmnibarWindowDesktopTest, ASnippetPastesWhereTheUserCameFromAndTheClipboardComesBack)
{
    // The field's own process owns the user's clipboard, as after a copy there.
    ASSERT_TRUE(field.setClipboard(usersClipboard()));
    ASSERT_TRUE(open());
    ASSERT_TRUE(search(QStringLiteral("greet")));
    ASSERT_FALSE(window->viewModel().results().isEmpty());
    EXPECT_EQ(window->viewModel().results().at(0).title, QStringLiteral("Greeting"));
    screenshot(QStringLiteral("snippet"));
    EXPECT_TRUE(returnPastes(QStringLiteral("Kind regards")));
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(DesktopTools::activeWindow(), field.windowId());
    // returnPastes() stops once the text has arrived, with the clipboard's return still waiting on
    // the fake clock. Running the clock until the queue is idle lets that happen before the
    // clipboard is checked.
    ASSERT_TRUE(runClockUntil([] { return !PasteQueue::shared().isBusy(); }));
    EXPECT_TRUE(comesBackToTheUser(field));
}

TEST_F(OmnibarWindowDesktopTest, AnAIShortcutReplacesTheSelectionWhereTheUserCameFrom)
{
    AIStack ai;
    // Declared after the AI stack whose config it refers to, so it is destroyed first. The
    // provider talks to the stack's own local service.
    AITransformService transform(ai.env.config,
        std::make_unique<OpenRouterProvider>(
            QStringLiteral("OpenRouter"), ai.service.baseURL(), ai.env.config, 3, 60.0));
    ai.service.enqueue("/chat/completions",
        FakeAIService::Answer::json(200, FakeAIService::chatReply(QStringLiteral("the text"))));
    useAI(ai, transform);
    field.setText(QStringLiteral("I wrote teh text here"));
    ASSERT_TRUE(field.select(8, 8));

    ASSERT_TRUE(open());
    ASSERT_TRUE(search(QStringLiteral("fix sp")));
    ASSERT_FALSE(window->viewModel().results().isEmpty());
    EXPECT_EQ(window->viewModel().results().at(0).title, QStringLiteral("Fix Spelling"));
    screenshot(QStringLiteral("ai-shortcut"));
    // The first Return starts the capture and the request; the one in returnPastes() below accepts
    // the answer.
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));

    // The capture goes to the field and back; the panel stays and shows the answer.
    ASSERT_TRUE(runClockUntil(
        [&] { return window->viewModel().aiResultText() == QStringLiteral("the text"); }, 20000))
        << "answer \"" << window->viewModel().aiResultText().toStdString() << "\"";
    ASSERT_EQ(ai.service.requests("/chat/completions").size(), 1u);
    EXPECT_TRUE(ai.service.requests("/chat/completions")[0].body.contains("teh text"))
        << "the selection was sent";
    // The capture gave the focus to the field, so the next Return may only be sent once the panel
    // is active again.
    ASSERT_TRUE(waitUntil(
        [&] {
            return window->isVisible() && DesktopTools::activeWindow() == quint32(window->winId());
        },
        5000));
    screenshot(QStringLiteral("ai-answer"));

    EXPECT_TRUE(returnPastes(QStringLiteral("I wrote the text here")));
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(DesktopTools::activeWindow(), field.windowId());
    // The paste queue is shared by the whole process, so it is drained before the test ends.
    ASSERT_TRUE(runClockUntil([] { return !PasteQueue::shared().isBusy(); }));
}

// A GTK application answers over the accessibility bus on a connection of its own; reading it
// once hung the whole program in the first capture. Twenty rounds through the panel: the bus is
// read each time, each selection is sent, and the panel keeps answering its keys.
TEST_F(OmnibarWindowDesktopTest, AnAIShortcutOnAGtkEntrysSelectionAnswersRoundAfterRound)
{
    AIStack ai;
    AITransformService transform(ai.env.config,
        std::make_unique<OpenRouterProvider>(
            QStringLiteral("OpenRouter"), ai.service.baseURL(), ai.env.config, 3, 60.0));
    useAI(ai, transform);
    TextFieldProcess entry(QStringLiteral(TAVRIN_GTK_ENTRY));
    ASSERT_TRUE(entry.start()) << "the GTK entry did not start (python3-gi, gir1.2-gtk-3.0)";
    const QString text = QStringLiteral("I wrote teh text here, twice teh");
    entry.setText(text);
    Log::Capture log;

    constexpr int rounds = 20;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        // A different answer each round, so that one left over from the round before cannot
        // satisfy the wait.
        const QString answer = QStringLiteral("answer ") + QString::number(round);
        ai.service.enqueue("/chat/completions",
            FakeAIService::Answer::json(200, FakeAIService::chatReply(answer)));
        ASSERT_TRUE(DesktopTools::activate(entry.windowId()));
        const int start = round % 8;
        ASSERT_TRUE(entry.select(start, 12));
        ASSERT_TRUE(open());
        ASSERT_TRUE(search(QStringLiteral("fix sp")));
        ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
        ASSERT_TRUE(
            runClockUntil([&] { return window->viewModel().aiResultText() == answer; }, 20000))
            << "answer \"" << window->viewModel().aiResultText().toStdString() << "\"";
        const auto requests = ai.service.requests("/chat/completions");
        // The service keeps all requests, so the count grows by one a round and the last entry
        // belongs to this one.
        ASSERT_EQ(requests.size(), size_t(round + 1));
        EXPECT_TRUE(requests.back().body.contains(text.mid(start, 12).toUtf8()))
            << "the selection was sent";
        // Escape leaves the answer, a second one closes the panel.
        ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
        ASSERT_TRUE(waitUntil([&] { return !window->viewModel().showAIResultView(); }, 5000));
        ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
        ASSERT_TRUE(waitUntil([&] { return !window->isVisible(); }, 5000));
    }
    // The panel has the focus while it reads, so the entry reports no focused element and the
    // text comes from PRIMARY: what counts is that the bus answered every time, in time.
    EXPECT_EQ(log.count(QStringLiteral("✅ [DeferredTextCapture] AT-SPI success"))
            + log.count(QStringLiteral("error: -2 (no focused element)")),
        rounds)
        << "every read of the accessibility bus answered";
    EXPECT_EQ(log.count(QStringLiteral("did not answer in time")), 0);
}

TEST_F(
    OmnibarWindowDesktopTest, WithoutAnAPIKeyAnAIShortcutPointsToSettingsAndLeavesTheSelectionAlone)
{
    AIStack ai;
    ai.setKey(std::nullopt);
    AITransformService transform(ai.env.config,
        std::make_unique<OpenRouterProvider>(
            QStringLiteral("OpenRouter"), ai.service.baseURL(), ai.env.config, 3, 60.0));
    useAI(ai, transform);
    QStringList pasted;
    const auto withAI = configure;
    // The earlier hook is captured by value. Taken by reference it would be this very lambda after
    // the assignment, and the call would never end.
    configure = [&, withAI](OmnibarWindow::Options &options) {
        withAI(options);
        options.viewModel.paste = [&](const QString &text) { pasted << text; };
    };
    // useAI() has already built a window without the paste recorder, so it is built once more.
    makeWindow();
    field.setText(QStringLiteral("I wrote teh text here"));
    ASSERT_TRUE(field.select(8, 8));

    ASSERT_TRUE(open());
    ASSERT_TRUE(search(QStringLiteral("fix sp")));
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
    ASSERT_TRUE(runClockUntil([&] { return window->viewModel().aiResultIsError(); }, 20000));
    EXPECT_EQ(window->viewModel().aiResultText(), OmnibarViewModel::noAPIKeyText);
    EXPECT_TRUE(window->viewModel().showAIResultView());
    EXPECT_TRUE(window->isVisible());
    screenshot(QStringLiteral("ai-no-key"));

    // Return on the error pastes nothing. Escape leaves the answer view only after the Return
    // before it was handled, and the clock then runs past every delay a paste would wait out.
    ASSERT_TRUE(
        xdotool({QStringLiteral("key"), QStringLiteral("Return"), QStringLiteral("Escape")}));
    ASSERT_TRUE(waitUntil([&] { return !window->viewModel().showAIResultView(); }, 5000));
    EXPECT_TRUE(window->isVisible());
    index.clockScope.clock.advance(
        OmnibarViewModel::pasteDelayMs + OmnibarViewModel::activationWaitMs + 1000);
    EXPECT_TRUE(pasted.isEmpty());
    EXPECT_TRUE(ai.service.requests("/chat/completions").empty())
        << "nothing is sent without a key";
}

TEST_F(OmnibarWindowDesktopTest, DraggingTheCardBackgroundMovesThePanelAndKeepsThePlace)
{
    ASSERT_TRUE(open());
    XQuery x;
    const auto id = xcb_window_t(window->winId());
    const QPoint before = x.rootPosition(id);
    // Left of the magnifier: the search bar's own background.
    const QPoint grip = before + card().topLeft() + QPoint(6, OmnibarView::searchBarHeight / 2);
    const auto pointer = [](const char *verb, const QPoint &at) {
        return xdotool({QLatin1String(verb), QString::number(at.x()), QString::number(at.y())});
    };
    ASSERT_TRUE(pointer("mousemove", grip));
    QTest::qWait(100);
    ASSERT_TRUE(xdotool({QStringLiteral("mousedown"), QStringLiteral("1")}));
    QTest::qWait(100);
    // Moves in five steps of 20 left and 10 up, as a hand would, to end 100 and 50 away. Every
    // target is counted from the fixed starting point, so the panel moving along does not add to
    // the distance.
    for (int step = 1; step <= 5; ++step) {
        ASSERT_TRUE(pointer("mousemove", grip - QPoint(20 * step, 10 * step)));
        QTest::qWait(30);
    }
    ASSERT_TRUE(xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
    const QPoint expected = before - QPoint(100, 50);
    EXPECT_TRUE(waitUntil([&] { return x.rootPosition(id) == expected; }, 5000))
        << x.rootPosition(id).x() << "," << x.rootPosition(id).y();
    // Awaited separately, since the place may be stored after the window has moved. The stored y
    // is flipped, hence the conversion.
    EXPECT_TRUE(waitUntil(
        [&] {
            const std::optional<QPointF> saved = window->loadSavedPosition();
            return saved && saved->x() == expected.x()
                && qRound(OmnibarWindow::flipped(saved->y())) == expected.y();
        },
        5000))
        << "the user's move is kept";

    // Hidden and shown again where the user left it.
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    ASSERT_TRUE(waitUntil([&] { return !window->isVisible(); }, 5000));
    ASSERT_TRUE(open());
    EXPECT_TRUE(waitUntil([&] { return x.rootPosition(id) == expected; }, 5000));
}

} // namespace
