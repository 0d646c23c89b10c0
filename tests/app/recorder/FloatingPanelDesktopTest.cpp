#include "app/recorder/FloatingOverlayView.h"
#include "app/recorder/FloatingPanel.h"
#include "app/recorder/MessageBubble.h"
#include "app/recorder/RecorderMenu.h"
#include "app/recorder/UnifiedRecorderView.h"
#include "app/services/HotkeyNames.h"
#include "app/services/ThemeManager.h"
#include "platform/x11/PanelWindowHints.h"
#include "tests/app/recorder/RecorderTestSupport.h"
#include "tests/support/lib/DesktopTools.h"
#include "tests/support/lib/TextFieldProcess.h"
#include "tests/support/lib/WaitUntil.h"
#include "tests/support/lib/XQuery.h"

#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"
#include "tests/support/lib/SessionFacility.h"

#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <cstdlib>

namespace {

using State = RecordingViewModel::State;
using MessageType = RecordingViewModel::MessageType;

class FloatingPanelDesktop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!DesktopTools::hasX11Desktop()) {
            TAVRIN_SKIP_OUTSIDE_SESSION()
                << "needs the private desktop session (scripts/desktop-session)";
        }
    }
    void TearDown() override { qunsetenv("TAVRIN_NO_COMPOSITOR"); }

    std::unique_ptr<FloatingPanel> makePanel()
    {
        themes = std::make_unique<ThemeManager>(f.defaults, [] { return false; });
        return std::make_unique<FloatingPanel>(*f.viewModel, *themes, f.defaults);
    }
    bool showAndWait(FloatingPanel &panel)
    {
        panel.orderFront();
        const auto id = xcb_window_t(panel.winId());
        const bool ok = waitUntil(
            [&] {
                return x.isViewable(id) && x.hasState(id, "_NET_WM_STATE_ABOVE")
                    && x.hasState(id, "_NET_WM_STATE_SKIP_TASKBAR");
            },
            10000);
        if (!ok) {
            std::cerr << "viewable " << x.isViewable(id) << ", states:";
            for (uint32_t a : x.property(id, "_NET_WM_STATE", XCB_ATOM_ATOM)) {
                std::cerr << ' ' << x.atomName(a);
            }
            std::cerr << '\n';
        }
        return ok;
    }
    // Lets the window system and compositor catch up.
    static void pause(int ms)
    {
        waitUntil([] { return false; }, ms);
    }
    QImage screenshot(FloatingPanel &panel, const QString &name)
    {
        f.clock.advance(MessageBubble::transitionMs);
        pause(400);
        const QPoint at = x.rootPosition(xcb_window_t(panel.winId()));
        const QImage image = QGuiApplication::primaryScreen()
                                 ->grabWindow(0, at.x(), at.y(), panel.width(), panel.height())
                                 .toImage();
        QDir().mkpath(QStringLiteral(TAVRIN_SCREENSHOT_DIR));
        image.save(QStringLiteral(TAVRIN_SCREENSHOT_DIR) + QStringLiteral("/recorder-") + name
            + QStringLiteral(".png"));
        return image;
    }

    RecorderFixture f;
    std::unique_ptr<ThemeManager> themes;
    XQuery x;
};

TEST_F(FloatingPanelDesktop, StaysAboveOnEveryWorkspaceWithoutTaskbarEntryAndNeverTakesFocus)
{
    TextFieldProcess field(QStringLiteral(TAVRIN_TEXT_FIELD));
    ASSERT_TRUE(field.start());
    ASSERT_TRUE(DesktopTools::activate(field.windowId()));

    auto panel = makePanel();
    ASSERT_TRUE(showAndWait(*panel));
    const auto id = xcb_window_t(panel->winId());
    for (const char *state :
        {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}) {
        EXPECT_TRUE(x.hasState(id, state)) << state;
    }
    // Sticky: on every desktop. Openbox keeps that as the desktop number rather than a state.
    EXPECT_TRUE(x.hasState(id, "_NET_WM_STATE_STICKY")
        || x.property(id, "_NET_WM_DESKTOP", XCB_ATOM_CARDINAL)
            == std::vector<uint32_t> {0xFFFFFFFF});
    // And it stays on screen when the user switches to another desktop (the session may start
    // with one: ask the window manager for a second).
    ASSERT_TRUE(DesktopTools::xdotool({QStringLiteral("set_num_desktops"), QStringLiteral("2")}));
    QProcess count;
    count.start(QStringLiteral("xdotool"), {QStringLiteral("get_num_desktops")});
    count.waitForFinished(5000);
    ASSERT_GE(count.readAllStandardOutput().trimmed().toInt(), 2) << "no second desktop";
    const auto fieldWindow = xcb_window_t(field.windowId());
    ASSERT_TRUE(DesktopTools::xdotool({QStringLiteral("set_desktop"), QStringLiteral("1")}));
    // The field, on the first desktop, is unmapped once the switch is done.
    ASSERT_TRUE(waitUntil([&] { return !x.isViewable(fieldWindow); }, 5000));
    EXPECT_TRUE(x.isViewable(id)) << "gone on the second desktop";
    ASSERT_TRUE(DesktopTools::xdotool({QStringLiteral("set_desktop"), QStringLiteral("0")}));
    ASSERT_TRUE(DesktopTools::activate(field.windowId()));
    pause(300);
    EXPECT_EQ(DesktopTools::activeWindow(), field.windowId()) << "showing took the focus";

    // Click the bar (its track starts a recording), then type: the keys still reach the field.
    const QRect bar = panel->overlayView()->recorderBar()->geometry();
    const QPoint target = x.rootPosition(id) + bar.center();
    ASSERT_TRUE(DesktopTools::xdotool(
        {QStringLiteral("mousemove"), QString::number(target.x()), QString::number(target.y())}));
    pause(300);
    EXPECT_TRUE(panel->overlayView()->recorderBar()->isExpanded()) << "hover reached the bar";
    const QRect expanded = panel->overlayView()->recorderBar()->geometry();
    const QPoint track = x.rootPosition(id) + expanded.topLeft()
        + panel->overlayView()->recorderBar()->trackRect().center().toPoint();
    ASSERT_TRUE(DesktopTools::xdotool(
        {QStringLiteral("mousemove"), QString::number(track.x()), QString::number(track.y())}));
    std::vector<State::Case> states;
    QObject::connect(f.viewModel.get(), &RecordingViewModel::stateChanged,
        [&](const State &state) { states.push_back(state.value); });
    ASSERT_TRUE(DesktopTools::xdotool({QStringLiteral("click"), QStringLiteral("1")}));
    EXPECT_TRUE(waitUntil([&] { return !states.empty(); }, 5000));
    EXPECT_EQ(states.empty() ? State::Case::idle : states.front(), State::Case::recording);
    f.viewModel->cancelRecording();
    pause(300);
    EXPECT_EQ(DesktopTools::activeWindow(), field.windowId()) << "the click took the focus";
    EXPECT_FALSE(panel->isActiveWindow());
    ASSERT_TRUE(DesktopTools::xdotool({QStringLiteral("type"), QStringLiteral("abc")}));
    EXPECT_TRUE(field.waitForText(QStringLiteral("abc")));
}

TEST_F(FloatingPanelDesktop, OnlyTheBarAndBubbleTakeClicksAndTheRestIsTranslucent)
{
    ASSERT_TRUE(PanelWindowHints::compositorRunning()) << "the session runs a compositor";
    auto panel = makePanel();
    ASSERT_TRUE(showAndWait(*panel));
    f.defaults.set(RecorderMenu::alwaysHoverEnabledKey, true);
    const auto id = xcb_window_t(panel->winId());
    EXPECT_TRUE(panel->usesTranslucency());
    EXPECT_EQ(x.depth(id), 32) << "a visual with alpha";

    UnifiedRecorderView *bar = panel->overlayView()->recorderBar();
    f.viewModel->showMessage(QStringLiteral("x"), MessageType::neutral);
    f.viewModel->clearMessage();
    f.clock.advance(200);
    EXPECT_EQ(x.shape(id, XCB_SHAPE_SK_INPUT), QRegion(bar->geometry()));
    const QImage idle = screenshot(*panel, QStringLiteral("idle"));
    // Clear corners show what lies beneath, not black.
    EXPECT_NE(idle.pixelColor(5, 5), QColor(Qt::black));

    f.setReady(true);
    f.setState(State::recording());
    f.clock.advance(200);
    for (float level : {0.2f, 0.5f, 0.9f, 0.6f, 1.0f, 0.7f, 0.3f, 0.8f, 0.4f}) {
        f.setLevel(level);
        f.clock.advance(66);
    }
    screenshot(*panel, QStringLiteral("recording"));

    f.setState(State::idle());
    f.viewModel->showMessage(
        QStringLiteral("Start recording [key:Alt + D]"), MessageType::neutral, false, {}, 10);
    MessageBubble *bubble = panel->overlayView()->messageBubble();
    const QRegion withBubble = QRegion(bar->geometry())
        + QRegion(bubble->cardRect().toAlignedRect()).translated(bubble->pos());
    EXPECT_EQ(x.shape(id, XCB_SHAPE_SK_INPUT), withBubble);
    screenshot(*panel, QStringLiteral("message"));
    f.viewModel->showMessage(
        QStringLiteral("Accessibility permission required\nClick here to enable auto-paste"),
        MessageType::error, true, [] {}, 5);
    screenshot(*panel, QStringLiteral("error-message"));
}

TEST_F(FloatingPanelDesktop, ClicksOnTheClearAreaReachTheWindowBelow)
{
    TextFieldProcess below(
        QStringLiteral(TAVRIN_TEXT_FIELD), {QStringLiteral("--title"), QStringLiteral("below")});
    TextFieldProcess other(
        QStringLiteral(TAVRIN_TEXT_FIELD), {QStringLiteral("--title"), QStringLiteral("other")});
    ASSERT_TRUE(below.start());
    ASSERT_TRUE(other.start());
    const QString belowId = QString::number(below.windowId());
    ASSERT_TRUE(DesktopTools::xdotool(
        {QStringLiteral("windowmove"), belowId, QStringLiteral("120"), QStringLiteral("120")}));
    ASSERT_TRUE(DesktopTools::xdotool({QStringLiteral("windowmove"),
        QString::number(other.windowId()), QStringLiteral("900"), QStringLiteral("120")}));
    ASSERT_TRUE(DesktopTools::activate(other.windowId()));

    // The panel's top-left corner at (100, 100), over the lower window.
    const double screenHeight = QGuiApplication::primaryScreen()->geometry().height();
    f.defaults.set(FloatingPanel::xKey, 100.0);
    f.defaults.set(FloatingPanel::yKey, screenHeight - 100 - 200);
    auto panel = makePanel();
    ASSERT_TRUE(showAndWait(*panel));
    const auto id = xcb_window_t(panel->winId());
    ASSERT_TRUE(waitUntil([&] { return x.rootPosition(id) == QPoint(100, 100); }, 5000));
    EXPECT_EQ(DesktopTools::activeWindow(), other.windowId());

    // (60, 50) inside the panel is clear; the click lands on the field beneath it. The window
    // manager's frame around the panel takes the panel's input shape.
    ASSERT_TRUE(DesktopTools::xdotool(
        {QStringLiteral("mousemove"), QStringLiteral("160"), QStringLiteral("150")}));
    ASSERT_TRUE(DesktopTools::xdotool({QStringLiteral("click"), QStringLiteral("1")}));
    EXPECT_TRUE(waitUntil([&] { return DesktopTools::activeWindow() == below.windowId(); }, 5000))
        << "the click stayed in the panel";
    EXPECT_EQ(f.viewModel->state(), State::idle());
}

TEST_F(FloatingPanelDesktop, WithoutACompositorTheWindowIsCutToTheBarAndBubble)
{
    // Forced through the environment: the session's compositor keeps running for the others.
    qputenv("TAVRIN_NO_COMPOSITOR", "1");
    auto panel = makePanel();
    ASSERT_TRUE(showAndWait(*panel));
    const auto id = xcb_window_t(panel->winId());
    EXPECT_FALSE(panel->usesTranslucency());
    EXPECT_EQ(x.depth(id), 24);
    const QRegion bounding = x.shape(id, XCB_SHAPE_SK_BOUNDING);
    EXPECT_EQ(bounding, panel->overlayView()->visibleRegion());
    EXPECT_FALSE(bounding.contains(QPoint(5, 5)));
    EXPECT_TRUE(bounding.contains(panel->overlayView()->recorderBar()->geometry().center()));
    const QImage image = screenshot(*panel, QStringLiteral("idle-no-compositor"));
    EXPECT_NE(image.pixelColor(5, 5), QColor(Qt::black));
}

TEST_F(FloatingPanelDesktop, ASavedPositionIsRestoredAndMovesAreStored)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    f.defaults.set(FloatingPanel::xKey, 200.0);
    f.defaults.set(FloatingPanel::yKey, 300.0);
    Log::Capture log;
    auto panel = makePanel();
    EXPECT_TRUE(log.contains(QStringLiteral("📍 Restoring panel position: x=200, y=300")));
    ASSERT_TRUE(showAndWait(*panel));
    const auto id = xcb_window_t(panel->winId());
    const QPoint expected(200, screen.height() - 300 - 200);
    EXPECT_TRUE(waitUntil([&] { return x.rootPosition(id) == expected; }, 5000))
        << x.rootPosition(id).x() << "," << x.rootPosition(id).y();

    // Off every screen: the default place, stored.
    panel.reset();
    f.defaults.set(FloatingPanel::yKey, -150.0);
    log.clear();
    panel = makePanel();
    EXPECT_TRUE(log.contains(QStringLiteral("⚠️ Saved position (200, -150) is out of bounds")));
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const double defaultX = available.x() + available.width() / 2.0 - 150;
    EXPECT_EQ(f.defaults.doubleForKey(FloatingPanel::xKey), defaultX);
    EXPECT_EQ(f.defaults.doubleForKey(FloatingPanel::yKey),
        screen.height() - (available.y() + available.height()) + 100);

    // Moves of the panel on screen are stored; a reset goes back to the default place.
    ASSERT_TRUE(showAndWait(*panel));
    panel->move(40, 60);
    EXPECT_TRUE(
        waitUntil([&] { return f.defaults.doubleForKey(FloatingPanel::xKey) == 40; }, 5000));
    EXPECT_EQ(f.defaults.doubleForKey(FloatingPanel::yKey), screen.height() - 60 - 200);
    panel->resetToDefaultPosition();
    EXPECT_EQ(f.defaults.doubleForKey(FloatingPanel::xKey), defaultX);
}

TEST_F(FloatingPanelDesktop, DraggingTheBarBackgroundMovesThePanelAndStoresIt)
{
    auto panel = makePanel();
    ASSERT_TRUE(showAndWait(*panel));
    f.defaults.set(RecorderMenu::alwaysHoverEnabledKey, true);
    f.viewModel->showMessage(QStringLiteral("x"), MessageType::neutral);
    f.viewModel->clearMessage();
    f.clock.advance(200);
    const auto id = xcb_window_t(panel->winId());
    const QPoint before = x.rootPosition(id);
    // Between the menu button and the well: the bar's own background.
    const QPoint grip = before + panel->overlayView()->recorderBar()->pos() + QPoint(44, 22);
    auto xdo = [](QStringList args) { return DesktopTools::xdotool(args); };
    ASSERT_TRUE(
        xdo({QStringLiteral("mousemove"), QString::number(grip.x()), QString::number(grip.y())}));
    pause(200);
    ASSERT_TRUE(xdo({QStringLiteral("mousedown"), QStringLiteral("1")}));
    pause(200);
    for (int step = 1; step <= 5; ++step) {
        ASSERT_TRUE(xdo({QStringLiteral("mousemove"), QString::number(grip.x() - 20 * step),
            QString::number(grip.y() - 10 * step)}));
        pause(50);
    }
    ASSERT_TRUE(xdo({QStringLiteral("mouseup"), QStringLiteral("1")}));
    const QPoint expected = before - QPoint(100, 50);
    EXPECT_TRUE(waitUntil([&] { return x.rootPosition(id) == expected; }, 5000))
        << x.rootPosition(id).x() << "," << x.rootPosition(id).y();
    const double screenHeight = QGuiApplication::primaryScreen()->geometry().height();
    EXPECT_TRUE(waitUntil(
        [&] { return f.defaults.doubleForKey(FloatingPanel::xKey) == expected.x(); }, 5000));
    EXPECT_EQ(f.defaults.doubleForKey(FloatingPanel::yKey), screenHeight - expected.y() - 200);
    EXPECT_EQ(f.viewModel->state(), State::idle()) << "a drag starts nothing";

    // Dragged almost off the screen, the next screen check brings it back.
    Log::Capture log;
    panel->move(-280, -180);
    EXPECT_TRUE(waitUntil([&] { return panel->pos() == QPoint(-280, -180); }, 5000));
    panel->validatePosition();
    EXPECT_TRUE(log.contains(
        QStringLiteral("⚠️ Panel is out of bounds, resetting to default position")));
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(f.defaults.doubleForKey(FloatingPanel::xKey),
        available.x() + available.width() / 2.0 - 150);
}

// The track's "Click or use … to start recording" describes the idle bar: a click that starts a
// dictation takes it down, and it stays down while the recording and processing go on.
TEST_F(FloatingPanelDesktop, TheTracksStartHintGoesOnceTheClickStartsARecording)
{
    f.descriptions.insert(HotkeyNames::toggleRecording, QStringLiteral("Alt + D"));
    auto panel = makePanel();
    ASSERT_TRUE(showAndWait(*panel));
    f.defaults.set(RecorderMenu::alwaysHoverEnabledKey, true);
    f.viewModel->showMessage(QStringLiteral("x"), MessageType::neutral);
    f.viewModel->clearMessage();
    f.clock.advance(200);
    UnifiedRecorderView *bar = panel->overlayView()->recorderBar();
    const QPoint track = bar->mapToGlobal(bar->trackRect().center().toPoint());
    auto xdo = [](QStringList args) { return DesktopTools::xdotool(args); };
    ASSERT_TRUE(
        xdo({QStringLiteral("mousemove"), QString::number(track.x()), QString::number(track.y())}));
    const QString hint = RecorderHints::trackHint();
    ASSERT_TRUE(waitUntil([&] { return f.viewModel->statusMessage() == hint; }, 5000))
        << "no hint over the track";
    screenshot(*panel, QStringLiteral("track-hint"));

    ASSERT_TRUE(xdo({QStringLiteral("click"), QStringLiteral("1")}));
    ASSERT_TRUE(waitUntil([&] { return !(f.viewModel->state() == State::idle()); }, 5000))
        << "the click started nothing";
    ASSERT_EQ(f.viewModel->state(), State::recording())
        << f.viewModel->statusMessage().value_or(QString()).toStdString();
    EXPECT_NE(f.viewModel->statusMessage(), hint) << "the start hint stays up while recording";
    screenshot(*panel, QStringLiteral("recording-after-track-click"));
    f.recorder.stopRecording();
    f.setState(State::processing());
    EXPECT_NE(f.viewModel->statusMessage(), hint) << "the start hint is up while processing";
    screenshot(*panel, QStringLiteral("processing-after-track-click"));
    f.setState(State::idle());
}

TEST_F(FloatingPanelDesktop, HiddenWhileIdleWhenTheUserChoseSo)
{
    auto panel = makePanel();
    ASSERT_TRUE(showAndWait(*panel));
    panel->updateRecordingBarVisibility();
    EXPECT_TRUE(panel->isVisible()) << "the preference is off by default";
    int announced = 0;
    QObject context;
    NotificationCenter::shared().observe(QStringLiteral("recordingBarVisibilityDidChange"),
        &context, [&](const Notification &) { ++announced; });
    FloatingPanel::setHideRecordingBarWhenInactive(true, f.defaults);
    EXPECT_EQ(announced, 1);
    struct Step
    {
        State state;
        bool visible;
    };
    for (const Step &step : {Step {State::idle(), false}, Step {State::recording(), true},
             Step {State::processing(), true}, Step {State::error(), true},
             Step {State::idle(), false}}) {
        f.setState(step.state);
        panel->updateRecordingBarVisibility();
        EXPECT_EQ(panel->isVisible(), step.visible) << step.state.name().toStdString();
        // On screen too, before the next dictation step (they come seconds apart).
        EXPECT_TRUE(waitUntil(
            [&] { return x.isViewable(xcb_window_t(panel->winId())) == step.visible; }, 5000))
            << step.state.name().toStdString();
    }
    // A value edited by hand into something other than a Bool reads as off.
    f.setState(State::idle());
    f.defaults.set(FloatingPanel::hideWhenInactiveKey, QStringLiteral("YES"));
    panel->updateRecordingBarVisibility();
    EXPECT_TRUE(panel->isVisible()) << "a stored string is not a Bool";
    FloatingPanel::setHideRecordingBarWhenInactive(false, f.defaults);
    panel->updateRecordingBarVisibility();
    EXPECT_TRUE(panel->isVisible());
    // Shown again, the window manager gets the states anew.
    ASSERT_TRUE(showAndWait(*panel));
    EXPECT_TRUE(x.hasState(xcb_window_t(panel->winId()), "_NET_WM_STATE_SKIP_TASKBAR"));
}

} // namespace

// What a full or read-only disk and a recovered recording make the bar say, in the real window:
// the whole text in the bubble, inside the panel.
TEST_F(FloatingPanelDesktop, DiskAndRecoveryMessagesShowWhole)
{
    auto panel = makePanel();
    ASSERT_TRUE(showAndWait(*panel));
    struct Shown
    {
        const char *name;
        State state;
        QString text;
        MessageType type;
    };
    const Shown shown[] = {
        {"unsaved-recording", State::error(),
            RecordingViewModel::unsavedRecordingText(QStringLiteral("No space left on device")),
            MessageType::error},
        {"conversion-failed", State::processing(),
            RecordingViewModel::conversionFailedText(QStringLiteral("No space left on device"),
                QStringLiteral("/home/ada/Documents/Recordings")),
            MessageType::error},
        {"recovered", State::idle(), RecordingViewModel::recoveredText, MessageType::info},
        {"kept-in-memory", State::idle(), RecordingViewModel::keptInMemoryText, MessageType::info},
        {"kept-recording-saved", State::idle(), RecordingViewModel::keptRecordingSavedText,
            MessageType::info},
        {"m4a-encoder-error", State::processing(),
            RecordingViewModel::conversionFailedText(QStringLiteral("AAC encoder error"),
                QStringLiteral("/home/ada/Documents/Recordings")),
            MessageType::error},
    };
    for (const Shown &each : shown) {
        SCOPED_TRACE(each.name);
        f.setState(each.state);
        f.viewModel->showMessage(each.text, each.type, false, {}, 30);
        screenshot(*panel, QString::fromLatin1(each.name));
        MessageBubble *bubble = panel->overlayView()->messageBubble();
        ASSERT_TRUE(bubble->isVisible());
        const QRect card = bubble->cardRect().toAlignedRect().translated(bubble->pos());
        EXPECT_TRUE(panel->rect().contains(card)) << card.x() << "," << card.width();
    }
}
