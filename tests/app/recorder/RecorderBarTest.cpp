/*
 * Drives the recorder bar and its overlay on a fake clock and checks sizes, single pixels, hover
 * behaviour, hint texts and published states. Tests push state, level and readiness in through the
 * fixture, send enter, leave and mouse events straight to the widgets, then advance the clock so
 * that timers run. Drawing is checked by rendering the widget into an image and comparing pixels
 * with theme colours. The last test instead shows a real window and moves the pointer, so that Qt
 * itself derives enter and leave.
 */
#include "app/recorder/FloatingOverlayView.h"
#include "app/recorder/RecorderHints.h"
#include "app/recorder/RecorderLevelDots.h"
#include "app/recorder/RecorderMenu.h"
#include "app/recorder/UnifiedRecorderView.h"
#include "app/services/HotkeyNames.h"
#include "tests/app/recorder/RecorderTestSupport.h"

#include "platform/core/Log.h"

#include "HaldenKit/Theme/ThemeEnvironment.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

namespace {

using State = RecordingViewModel::State;
using Case = RecordingViewModel::State::Case;

// The bar is a child of host, which deletes it. Members of a derived struct are destroyed before
// those of its base, so the bar is gone before the view model and settings it was built on.
struct BarFixture : RecorderFixture
{
    explicit BarFixture(const Theme &theme = Theme::light())
    {
        // The theme goes on the host before the bar exists, so the bar is built beneath a parent
        // that already carries it.
        HUI::withTheme(&host, theme);
        bar = new UnifiedRecorderView(*viewModel, defaults, &host);
    }

    void enter(QWidget *widget)
    {
        // The event is delivered synchronously and to this widget alone: its parent hears nothing,
        // no window has to be shown, and the handler has finished when the call returns.
        QEnterEvent event(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QApplication::sendEvent(widget, &event);
    }
    void leave(QWidget *widget)
    {
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(widget, &event);
    }
    // The pointer arrives at widget afresh.
    void hover(QWidget *widget)
    {
        leave(widget);
        enter(widget);
    }
    void mouse(QEvent::Type type, QPointF local, QPointF global)
    {
        // Qt's second button argument gives the buttons held after the event, so a release of the
        // left button reports none while a press reports the left one.
        QMouseEvent event(type, local, local, global, Qt::LeftButton,
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &event);
    }
    // Lets a grow or shrink of the dot row finish.
    void settle() { clock.advance(200); }

    QWidget host;
    UnifiedRecorderView *bar;
};

// The theme is kept as a function, so it is fetched when a test runs and not while the parameter
// list is being set up.
struct ThemeRow
{
    const char *name;
    const Theme &(*theme)();
};

// Empty because each test builds its own BarFixture from the theme in its parameter.
class RecorderBarRendering : public ::testing::TestWithParam<ThemeRow>
{
};

// Centre of dot i in a row of nine, in bar coordinates, for the expanded layout.
QPointF dotCentre(const UnifiedRecorderView *bar, int index, int count = 9)
{
    const QRectF track = bar->trackRect();
    // Dots are 3 wide with gaps of 4, so their centres lie 7 apart. Nine dots make 27 + 32 = 59;
    // dot 4 sits at -29.5 + 28 + 1.5 = 0 from the track centre and dot 8 at +28. Four dots make
    // 24, which puts dot 1 at -3.5.
    const double rowWidth = count * 3 + (count - 1) * 4;
    const double x = track.center().x() - rowWidth / 2 + index * 7 + 1.5;
    return {x, track.center().y()};
}

TEST_P(RecorderBarRendering, IdleRecordingProcessingAndErrorDrawInTheThemeTokens)
{
    const Theme &theme = GetParam().theme();
    BarFixture f(theme);
    UnifiedRecorderView *bar = f.bar;

    // Idle and collapsed: the well alone, 56 points wide, no background around it.
    EXPECT_EQ(bar->size(), QSize(56, 20));
    EXPECT_EQ(bar->leftButton(), nullptr);
    QImage image = renderWidget(bar);
    // The sample point avoids the dots: with four of them the nearest centres are 3.5 and 10.5
    // right of the middle, so 5.5 falls in the gap, and 4 up is above a dot 4 points tall.
    EXPECT_TRUE(colorNear(
        pixel(image, bar->trackRect().center() + QPointF(5.5, -4)), opaque(theme.bgColor.inset)));
    EXPECT_EQ(pixel(image, QPointF(1, 1)).alpha(), 0) << "clear outside the well";
    // Collapsed dots are drawn in the default foreground even though the engine is not ready.
    EXPECT_TRUE(colorNear(pixel(image, dotCentre(bar, 1, 4)), opaque(theme.fgColor.default_), 30));

    // Recording with the engine ready: expanded, 9 dots, background and outline.
    f.setReady(true);
    f.setState(State::recording());
    // Growing from four dots to nine takes five steps of 15 ms, 75 ms in all, which fits well
    // inside the 200 ms of settle().
    f.settle();
    EXPECT_EQ(bar->levelDots().count(), 9);
    EXPECT_EQ(bar->size(), QSize(179, 44));
    f.setLevel(1.0f);
    // Each 66 ms tick shifts the level history by one dot, so nine ticks carry the full level to
    // the leftmost dot as well.
    f.clock.advance(66 * 9);
    image = renderWidget(bar);
    EXPECT_TRUE(colorNear(pixel(image, QPointF(44, 22)), opaque(theme.bgColor.default_)));
    EXPECT_TRUE(colorNear(pixel(image, QPointF(89, 0)), opaque(theme.borderColor.default_), 40));
    // At full level the end dot is 14 points tall and the centre dot 24.
    const QPointF end = dotCentre(bar, 8);
    // A dot 14 tall reaches 7 above its centre, so 5.5 up is still inside it and 8.5 up shows the
    // well. The centre dot reaches 12, so 10.5 up is inside.
    EXPECT_TRUE(
        colorNear(pixel(image, end + QPointF(0, -5.5)), opaque(theme.fgColor.default_), 30));
    EXPECT_TRUE(colorNear(pixel(image, end + QPointF(0, -8.5)), opaque(theme.bgColor.inset), 12));
    const QPointF centre = dotCentre(bar, 4);
    EXPECT_TRUE(
        colorNear(pixel(image, centre + QPointF(0, -10.5)), opaque(theme.fgColor.default_), 30));
    EXPECT_EQ(contentOf(bar->rightButton()), ButtonContent::stopSquare);

    // Processing: the history was reset, so every dot is 4 points tall again.
    f.setState(State::processing());
    // The clock is not advanced before rendering, so the reset has to show at once. A dot 4 tall
    // reaches only 2 up, which leaves the well visible at 5.5.
    image = renderWidget(bar);
    EXPECT_TRUE(colorNear(pixel(image, end + QPointF(0, -5.5)), opaque(theme.bgColor.inset), 12));
    EXPECT_TRUE(colorNear(pixel(image, end), opaque(theme.fgColor.default_), 30));
    EXPECT_EQ(contentOf(bar->rightButton()), ButtonContent::spinner);

    // Error: same size, retry in the danger variant.
    f.setState(State::error());
    EXPECT_EQ(bar->size(), QSize(179, 44));
    EXPECT_EQ(bar->rightButton()->buttonVariant(), HUI::ButtonVariant::danger);
}

TEST_P(RecorderBarRendering, ExpandedIdleBarShowsMutedDotsUntilTheEngineIsReady)
{
    const Theme &theme = GetParam().theme();
    BarFixture f(theme);
    f.defaults.set(RecorderMenu::alwaysHoverEnabledKey, true);
    EXPECT_FALSE(f.bar->isHovering());
    // Nothing watches the key: it takes effect when the view model next publishes a change.
    f.viewModel->showMessage(QStringLiteral("x"), RecordingViewModel::MessageType::neutral);
    f.viewModel->clearMessage();
    f.settle();
    EXPECT_EQ(f.bar->size(), QSize(179, 44));
    QImage image = renderWidget(f.bar);
    EXPECT_TRUE(colorNear(pixel(image, dotCentre(f.bar, 4)), opaque(theme.fgColor.muted), 30));
    // Readiness fades in over 0.2 s: half-way the colour lies between the two.
    f.setReady(true);
    f.clock.advance(100);
    image = renderWidget(f.bar);
    const QColor halfway = pixel(image, dotCentre(f.bar, 4));
    const QColor muted = opaque(theme.fgColor.muted);
    const QColor full = opaque(theme.fgColor.default_);
    // The colour only has to differ from each end by more than 8 in some channel. No exact
    // midpoint is demanded, so the shape of the fade stays open.
    EXPECT_FALSE(colorNear(halfway, muted, 8));
    EXPECT_FALSE(colorNear(halfway, full, 8));
    f.clock.advance(100);
    image = renderWidget(f.bar);
    EXPECT_TRUE(colorNear(pixel(image, dotCentre(f.bar, 4)), full, 30));
}

// The lambda turns the row name into the test's suffix. GoogleTest accepts only letters, digits
// and underscores there, and the names must be unique.
INSTANTIATE_TEST_SUITE_P(Themes, RecorderBarRendering,
    ::testing::Values(ThemeRow {"light", &Theme::light}, ThemeRow {"dark", &Theme::dark},
        ThemeRow {"darkTavrin", &Theme::darkTavrin}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(RecorderBar, SlotsByStateHaveTheirIconsLabelsAndVariants)
{
    BarFixture f;
    struct Row
    {
        const char *name;
        State state;
        const char *left;
        const char *right;
        ButtonContent rightContent;
    };
    const Row rows[] = {
        {"recording", State::recording(), "Cancel recording", "Stop recording",
            ButtonContent::stopSquare},
        {"processing", State::processing(), "Cancel recording", "Processing",
            ButtonContent::spinner},
        {"error", State::error(), "Cancel", "Retry transcription", ButtonContent::symbol},
    };
    // One bar passes through all the states in turn, so the checks also cover the change from one
    // pair of buttons to the next. The buttons are asked for again each time, not kept.
    for (const Row &row : rows) {
        f.setState(row.state);
        EXPECT_EQ(f.bar->leftButton()->accessibleName(), QString::fromUtf8(row.left)) << row.name;
        EXPECT_EQ(symbolOf(f.bar->leftButton()), QStringLiteral("xmark")) << row.name;
        EXPECT_EQ(f.bar->rightButton()->accessibleName(), QString::fromUtf8(row.right)) << row.name;
        EXPECT_EQ(contentOf(f.bar->rightButton()), row.rightContent) << row.name;
        // The host is never shown, so isVisible() would be false here; isVisibleTo() tells whether
        // the button would appear if the host did.
        EXPECT_TRUE(f.bar->leftButton()->isVisibleTo(&f.host)) << row.name;
    }
    f.setState(State::idle());
    // A collapsed idle bar has no left button, so the pointer must enter before the menu button
    // can be examined.
    f.enter(f.bar);
    EXPECT_EQ(f.bar->leftButton()->accessibleName(), QStringLiteral("Menu"));
    EXPECT_EQ(symbolOf(f.bar->leftButton()), QStringLiteral("line.3.horizontal"));
    EXPECT_EQ(symbolOf(f.bar->rightButton()), QStringLiteral("mic.fill"));
    EXPECT_EQ(f.bar->rightButton()->buttonVariant(), HUI::ButtonVariant::default_);
    // The start button takes the danger variant only once the pointer is over the button itself;
    // hovering the bar leaves it at the default.
    f.enter(f.bar->rightButton());
    EXPECT_EQ(f.bar->rightButton()->buttonVariant(), HUI::ButtonVariant::danger);
}

TEST(RecorderBar, HoverExpandsTheIdleBarAndCollapsesItAFifthOfASecondAfterLeaving)
{
    BarFixture f;
    f.enter(f.bar);
    EXPECT_TRUE(f.bar->isExpanded());
    f.leave(f.bar);
    // One millisecond short of the 200 ms delay, to pin down the boundary together with the
    // advance of exactly 200 below.
    f.clock.advance(199);
    EXPECT_TRUE(f.bar->isExpanded());
    // Re-entering within the delay keeps it open.
    f.enter(f.bar);
    f.clock.advance(500);
    EXPECT_TRUE(f.bar->isExpanded());
    f.leave(f.bar);
    f.clock.advance(200);
    EXPECT_FALSE(f.bar->isExpanded());
    // isExpanded() turns false at once, but the dots go one by one, 9 to 4 in 75 ms, so the size
    // is read only after they have gone.
    f.settle();
    EXPECT_EQ(f.bar->size(), QSize(56, 20));

    // Outside idle, entering and leaving the bar changes nothing: a dictation started from the
    // expanded bar leaves it expanded when it returns to idle.
    f.enter(f.bar);
    f.setState(State::recording());
    f.leave(f.bar);
    // Far longer than the collapse delay, which shows that the leave during recording started no
    // countdown and left the hover flag set.
    f.clock.advance(1000);
    f.setState(State::idle());
    EXPECT_TRUE(f.bar->isHovering());
    EXPECT_TRUE(f.bar->isExpanded());
}

TEST(RecorderBar, HintsNameTheCurrentHotKeysInWords)
{
    BarFixture f;
    auto message = [&] { return f.viewModel->statusMessage().value_or(QStringLiteral("<none>")); };
    f.enter(f.bar);
    f.hover(f.bar->rightButton());
    // No descriptions are stored yet, so the provider returns nothing and the hint uses the
    // fallback keys.
    EXPECT_EQ(message(), QStringLiteral("Start recording [key:Ctrl + Alt + Space]"));
    EXPECT_EQ(RecorderHints::toggleFallback,
        HotkeyNames::find(HotkeyNames::toggleRecording)->defaultShortcut.displayText())
        << "the hint without a service names the default keys";
    EXPECT_EQ(f.viewModel->messageType(), RecordingViewModel::MessageType::neutral);
    f.leave(f.bar->rightButton());
    EXPECT_FALSE(f.viewModel->statusMessage());

    // The expanded idle track hints while the pointer is over it.
    const QPointF inTrack = f.bar->trackRect().center();
    QMouseEvent move(
        QEvent::MouseMove, inTrack, inTrack, inTrack, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(f.bar, &move);
    EXPECT_EQ(
        message(), QStringLiteral("Click or use [key:Ctrl + Alt + Space] to start recording"));
    f.leave(f.bar);
    EXPECT_FALSE(f.viewModel->statusMessage());

    // Changed long after the bar was built: a hint asks for the description when it is shown, so
    // the next hover already has the new keys.
    f.descriptions[QStringLiteral("toggleRecording")] = QStringLiteral("Ctrl + Shift + R");
    f.setState(State::recording());
    f.hover(f.bar->rightButton());
    EXPECT_EQ(message(), QStringLiteral("Stop recording [key:Ctrl + Shift + R]"));
    f.hover(f.bar->leftButton());
    EXPECT_EQ(message(), QStringLiteral("Cancel recording [key:Esc]"));
    f.descriptions[QStringLiteral("cancelRecording")] = QStringLiteral("Ctrl + Esc");
    f.setState(State::processing());
    f.hover(f.bar->leftButton());
    EXPECT_EQ(message(), QStringLiteral("Cancel recording [key:Ctrl + Esc]"));
    // The cancel button was never sent a leave, so its hint is still up. Without clearing it, the
    // next check would read that old hint.
    f.viewModel->clearMessage();
    f.hover(f.bar->rightButton());
    EXPECT_FALSE(f.viewModel->statusMessage()) << "the progress button gives no hint";

    // A description that ends in "+" loses it.
    f.descriptions[QStringLiteral("cancelRecording")] = QStringLiteral("Ctrl +");
    f.setState(State::error());
    f.hover(f.bar->leftButton());
    // Only the plus sign is cut; the space before it stays, hence "Ctrl " inside the brackets.
    EXPECT_EQ(message(), QStringLiteral("Cancel [key:Ctrl ]"));
    f.hover(f.bar->rightButton());
    EXPECT_EQ(message(), QStringLiteral("Retry transcription [key:Ctrl + Shift + R]"));

    // Hints expire after ten seconds.
    f.clock.advance(10000);
    EXPECT_FALSE(f.viewModel->statusMessage());
}

TEST(RecorderBar, AClickOnTheExpandedIdleTrackStartsARecordingWithinFivePoints)
{
    struct Row
    {
        const char *name;
        QPointF drift;
        bool expanded;
        bool starts;
    };
    // The limit holds for each axis by itself: a drift of (5, 5) is about 7.1 long and still
    // starts a recording, while 6 along a single axis does not.
    const Row rows[] = {
        {"still", {0, 0}, true, true},
        {"five points each way", {5, 5}, true, true},
        // Pointer positions arrive in whole pixels.
        {"six across", {6, 0}, true, false},
        {"six up", {0, -6}, true, false},
        {"five back each way", {-5, -5}, true, true},
        {"collapsed bar", {0, 0}, false, false},
    };
    for (const Row &row : rows) {
        // A fresh bar for each row, since a click that starts a recording would change the
        // starting state of the next one.
        BarFixture f;
        if (row.expanded) {
            f.enter(f.bar);
        }
        std::vector<Case> states;
        QObject::connect(f.viewModel.get(), &RecordingViewModel::stateChanged,
            [&](const State &state) { states.push_back(state.value); });
        const QPointF local = f.bar->trackRect().center();
        const QPointF global(500, 500);
        f.mouse(QEvent::MouseButtonPress, local, global);
        // The drift is added to the local and the global position alike, so the result does not
        // depend on which of them the bar measures.
        f.mouse(QEvent::MouseButtonRelease, local + row.drift, global + row.drift);
        // Only the first published state counts; whatever follows the start of a recording does
        // not affect the row.
        const bool started = !states.empty() && states.front() == Case::recording;

        EXPECT_EQ(started, row.starts) << row.name;
        // Ends a recording the click may have started before the fixture is torn down. It also
        // runs for rows where nothing started.
        f.viewModel->cancelRecording();
    }
}

TEST(RecorderBar, CancelGoesIdleAndLeavesNothingToRetry)
{
    BarFixture f;
    f.setState(State::recording());
    int posts = 0;
    QObject::connect(f.viewModel.get(), &RecordingViewModel::stateChanged, [&] { ++posts; });
    QTest::mouseClick(f.bar->leftButton(), Qt::LeftButton);
    EXPECT_EQ(f.viewModel->state(), State::idle());
    // At least one change must be published; the exact number is left open.
    EXPECT_GE(posts, 1);
    EXPECT_FALSE(f.viewModel->lastRecordedAudioURL());
}

TEST(RecorderBar, ABarShownWhileRecordingRunsNoCascadeUntilRecordingStartsAgain)
{
    // The plain fixture is used because the state has to be recording before the bar is built. It
    // is declared before host, so the bar is destroyed first.
    RecorderFixture base;
    base.setState(State::recording());
    QWidget host;
    auto *bar = new UnifiedRecorderView(*base.viewModel, base.defaults, &host);
    base.setLevel(1.0f);
    base.clock.advance(66 * 3);
    // With a running cascade three ticks would have brought the full level to dots 6, 7 and 8, so
    // a zero at dot 8 proves that none runs.
    EXPECT_EQ(bar->levelDots().levelForDot(8), 0.0f);
    EXPECT_EQ(bar->levelDots().count(), 4) << "shown expanded: no grow until isExpanded changes";
    base.setState(State::idle());
    base.setState(State::recording());
    base.clock.advance(66);
    // The level was sent only once, before the restart. The bar therefore keeps the latest level
    // and feeds it in at the first tick.
    EXPECT_EQ(bar->levelDots().levelForDot(8), 1.0f);
}

TEST(RecorderOverlay, MeasuresTheBarAndLogsItsHeight)
{
    RecorderFixture f;
    // The capture has to exist before the overlay, which logs its initial height while it is being
    // constructed.
    Log::Capture log;
    QWidget host;
    auto *overlay = new FloatingOverlayView(*f.viewModel, f.defaults, &host);
    EXPECT_EQ(overlay->size(), QSize(300, 200));
    EXPECT_TRUE(log.contains(QStringLiteral("📏 Recorder height (initial): 20.0")));
    EXPECT_EQ(overlay->recorderHeight(), 20);
    UnifiedRecorderView *bar = overlay->recorderBar();
    // (300 - 56) / 2 = 122 from the left and 200 - 20 = 180 from the top.
    EXPECT_EQ(bar->geometry(), QRect(122, 180, 56, 20)) << "centred on the bottom edge";
    f.setState(State::recording());
    EXPECT_TRUE(log.contains(QStringLiteral("📏 Recorder height updated: 44.0")));
    EXPECT_EQ(log.count(QStringLiteral("📏 Recorder height")), 2);
    f.setState(State::processing());
    EXPECT_EQ(log.count(QStringLiteral("📏 Recorder height")), 2) << "unchanged height";
    // Only the bar takes the pointer while there is no message.
    EXPECT_EQ(overlay->inputRegion(), QRegion(bar->geometry()));
}

TEST(RecorderOverlay, DeveloperModeOutlinesTheWholeArea)
{
    RecorderFixture f;
    QWidget host;
    auto *overlay = new FloatingOverlayView(*f.viewModel, f.defaults, &host);
    QImage image = renderWidget(overlay);
    EXPECT_EQ(pixel(image, QPointF(0, 100)).alpha(), 0);
    // No view model change is needed here, unlike with the always-hover key: the next rendering
    // already shows the outline.
    f.defaults.set(RecorderMenu::devModeEnabledKey, true);
    image = renderWidget(overlay);
    // One point on each side. 299 and 199 are the last column and row of a 300 by 200 image.
    for (QPointF edge : {QPointF(0, 100), QPointF(299, 100), QPointF(150, 0), QPointF(150, 199)}) {
        const QColor c = pixel(image, edge);
        EXPECT_NEAR(c.alphaF(), 0.3, 0.02);
        // pixelColor() undoes the premultiplication, so red reads at full strength although the
        // line is only 30 % opaque.
        EXPECT_GT(c.red(), 200);
    }
    EXPECT_EQ(pixel(image, QPointF(2, 100)).alpha(), 0) << "drawn inside the edge only";
}

} // namespace

namespace {

TEST(RecorderBar, TheTrackHintComesBackAfterAQuickTripOverTheStartButton)
{
    BarFixture f;
    f.host.resize(400, 120);
    f.bar->move(20, 20);
    f.host.show();
    // Until the window is exposed, pointer moves may not reach it, so the test stops here if that
    // fails.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.host));
    auto message = [&] { return f.viewModel->statusMessage().value_or(QStringLiteral("<none>")); };
    const QString trackHint
        = QStringLiteral("Click or use [key:Ctrl + Alt + Space] to start recording");

    // Real moves: Qt works out enter and leave between the bar and its buttons.
    QTest::mouseMove(f.bar, f.bar->rect().center());
    f.settle();
    ASSERT_TRUE(f.bar->isExpanded());
    // Taken after the bar has grown, because the track of the expanded layout lies elsewhere than
    // the collapsed one.
    const QPoint inTrack = f.bar->trackRect().center().toPoint();
    QTest::mouseMove(f.bar, inTrack);
    EXPECT_EQ(message(), trackHint);

    HUI::IconButton *start = f.bar->rightButton();
    ASSERT_NE(start, nullptr);
    ASSERT_TRUE(start->isVisible());
    QTest::mouseMove(start, start->rect().center());
    EXPECT_EQ(message(), QStringLiteral("Start recording [key:Ctrl + Alt + Space]"));
    // The pointer returns to the same spot as before, so the hint must come back even though the
    // bar has already shown it there.
    QTest::mouseMove(f.bar, inTrack);
    EXPECT_EQ(message(), trackHint);
}

} // namespace
