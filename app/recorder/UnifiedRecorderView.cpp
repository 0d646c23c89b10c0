/*
 * Draws the recorder bar and turns pointer input into calls on the recording model. State changes
 * and hovering lead to configureButtons, which picks the visible buttons, and to relayout, which
 * computes the bar's size, the button slots and the track rectangle that painting and hit tests
 * read. Whether the bar is expanded is worked out afresh by isExpanded, and lastExpanded lets
 * expandedMaybeChanged act only on a real change. Clicks call the model, whose stateChanged signal
 * brings the new state back here; hints go out as model messages.
 */
#include "app/recorder/UnifiedRecorderView.h"

#include "app/recorder/RecorderFade.h"
#include "app/recorder/RecorderHints.h"
#include "app/recorder/RecorderLevelDots.h"
#include "app/recorder/RecorderMenu.h"
#include "app/widgets/CustomSpinner.h"
#include "platform/core/UserDefaults.h"

#include "HaldenKit/Components/Icon.h"
#include "HaldenKit/Components/IconButton.h"

#include <QCursor>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWindow>

#include <cmath>

namespace {

using Case = RecordingViewModel::State::Case;
using MessageType = RecordingViewModel::MessageType;
using HUI::ButtonVariant;

constexpr double hintSeconds = 10;
constexpr qint64 readinessFadeMs = 200;
constexpr int stopSide = 10;
constexpr double stopRadius = 3;
constexpr int spinnerSide = 16;

// The stop button's icon: a small rounded square that turns to the on-emphasis colour while
// the pointer is over its button (whose danger fill it then sits on).
class StopSquare
    : public QWidget
    , public HUI::ThemeClient
{
public:
    StopSquare() : ThemeClient(this) { }
    QSize sizeHint() const override { return {stopSide, stopSide}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The square finds its button through its parent; while that is not an IconButton, it
        // keeps the default colour.
        const auto *button = qobject_cast<const HUI::IconButton *>(parentWidget());
        const bool hovered = button && button->isHovered();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(
            (hovered ? theme().fgColor.onEmphasis : theme().fgColor.default_).toQColor());
        painter.drawRoundedRect(QRectF(rect()), stopRadius, stopRadius);
    }
};

QPainterPath capsule(const QRectF &rect)
{
    QPainterPath path;
    // Half the shorter side makes the ends full half circles: a 120 by 32 rectangle gets a radius
    // of 16.
    const double radius = std::min(rect.width(), rect.height()) / 2;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

} // namespace

UnifiedRecorderView::UnifiedRecorderView(
    RecordingViewModel &viewModel, UserDefaults &defaults, QWidget *parent)
    : QWidget(parent)
    , ThemeClient(this)
    , model(viewModel)
    , defaults(defaults)
    , dots(new RecorderLevelDots(this))
    , wellReadiness(new RecorderFade(readinessFadeMs,
          viewModel.state().value != Case::idle && viewModel.isEngineReady(), this))
    , dotReadiness(new RecorderFade(readinessFadeMs, viewModel.isEngineReady(), this))
    , shownState(viewModel.state())
{
    setObjectName(QStringLiteral("UnifiedRecorderView"));
    setAttribute(Qt::WA_Hover);
    // Without tracking, moves arrive only while a mouse button is held, and mouseMoveEvent could
    // not notice a bare pointer over the track.
    setMouseTracking(true);
    // Starts from the real value, since a running recording or the stored setting may hold the bar
    // open from the beginning.
    lastExpanded = isExpanded();

    connect(&model, &RecordingViewModel::stateChanged, this, &UnifiedRecorderView::stateChanged);
    connect(&model, &RecordingViewModel::audioLevelChanged, this,
        [this](float level) { dots->setLatestAudioLevel(level); });
    connect(&model, &RecordingViewModel::isEngineReadyChanged, this,
        &UnifiedRecorderView::readinessChanged);
    // The layout does not depend on the fades, so a step in either needs only a repaint.
    for (RecorderFade *fade : {wellReadiness, dotReadiness}) {
        connect(fade, &RecorderFade::changed, this, qOverload<>(&QWidget::update));
    }
    // Every published change re-evaluates the bar, which is when "alwaysHoverEnabled" is read.
    connect(&model, &RecordingViewModel::messageChanged, this,
        &UnifiedRecorderView::expandedMaybeChanged);
    // The width of the dot row feeds the track width, so the layout has to follow before the
    // repaint.
    connect(dots, &RecorderLevelDots::changed, this, [this] {
        relayout();
        update();
    });

    menuButton = makeButton(nullptr, QStringLiteral("line.3.horizontal"), QStringLiteral("Menu"),
        [this] { showMenu(); });
    // Read before the button runs its action: the modifiers of the click itself.
    menuButton->installEventFilter(this);
    startButton = makeButton(nullptr, QStringLiteral("mic.fill"), QStringLiteral("Start recording"),
        [this] { model.startRecording(); });
    auto *square = new StopSquare;
    stopButton = makeButton(square, {}, QStringLiteral("Stop recording"), [this] {
        // The task runs on by itself; dropping its handle does not stop it.
        (void)model.performStopAndTranscribe();
    });
    // The square reads the button's hover state only while painting, so it must repaint when that
    // state changes.
    connect(stopButton, &HUI::Pressable::stateChanged, square, qOverload<>(&QWidget::update));
    cancelButton = makeButton(nullptr, QStringLiteral("xmark"), QStringLiteral("Cancel recording"),
        [this] { model.cancelRecording(); });
    spinner = new CustomSpinner(theme().fgColor.default_.toQColor());
    spinner->setFixedSize(spinnerSide, spinnerSide);
    // The action is empty: this button fills the right slot while processing, and clicking it does
    // nothing.
    progressButton = makeButton(spinner, {}, QStringLiteral("Processing"), [] {});
    retryButton = makeButton(nullptr, QStringLiteral("arrow.clockwise"),
        QStringLiteral("Retry transcription"), [this] { model.retryTranscription(); });
    retryButton->variant(ButtonVariant::danger);

    // Both calls touch all six buttons, so they have to wait until the last one exists.
    configureButtons();
    relayout();
}

UnifiedRecorderView::~UnifiedRecorderView()
{
    // The callback of a pending collapse uses this view, so it must not outlive it.
    Clock::shared().cancel(collapseDebounceTimer);
}

bool UnifiedRecorderView::isIdle() const
{
    return model.state().value == Case::idle;
}

bool UnifiedRecorderView::isExpanded() const
{
    // Any state but idle expands the bar by itself. The setting is read on each call, so a changed
    // value shows only once something calls expandedMaybeChanged or lays the bar out again.
    return !isIdle() || hovering || defaults.boolForKey(RecorderMenu::alwaysHoverEnabledKey);
}

QSize UnifiedRecorderView::sizeHint() const
{
    // relayout fixes the size, so the current size is also the wanted one.
    return size();
}

QRegion UnifiedRecorderView::hitRegion() const
{
    return QRegion(rect());
}

QPainterPath UnifiedRecorderView::visibleShape() const
{
    return isExpanded() ? capsule(rect()) : capsule(track);
}

void UnifiedRecorderView::stateChanged(const RecordingViewModel::State &state)
{
    // shownState still holds the previous state here. Comparing the two starts or stops the
    // cascade only on entering or leaving the recording state, so a repeated signal does not
    // restart it.
    const bool wasRecording = shownState.value == Case::recording;
    const bool isRecording = state.value == Case::recording;
    shownState = state;
    if (wasRecording && !isRecording) {
        dots->stopCascade();
    } else if (isRecording && !wasRecording) {
        dots->startCascade();
    }
    // The button under the pointer may be about to give way to another. Dropping the marks before
    // configureButtons runs returns both buttons to their default look until a new hover is
    // reported.
    isMicButtonHovering = false;
    isStopButtonHovering = false;
    if (!isIdle() || !isExpanded()) {
        // The track's hint invites a start: once one is under way it no longer holds.
        if (trackHovered && model.statusMessage() == RecorderHints::trackHint()) {
            model.clearMessage();
        }
        // In this branch the call resets just the flag, because setTrackHovered touches no message
        // outside an expanded idle bar. That is why the hint is cleared first.
        setTrackHovered(false);
    }
    configureButtons();
    // Returns early when the expansion stays the same, as from recording to processing, so the
    // surrounding calls update the buttons and layout regardless.
    expandedMaybeChanged();
    readinessChanged();
    relayout();
    update();
}

void UnifiedRecorderView::readinessChanged()
{
    wellReadiness->setOn(!isIdle() && model.isEngineReady());
    dotReadiness->setOn(model.isEngineReady());
    update();
}

void UnifiedRecorderView::expandedMaybeChanged()
{
    const bool expanded = isExpanded();
    // Every message change lands here, including those the bar's own hints cause, so an unchanged
    // value must stop before the layout work.
    if (expanded == lastExpanded) {
        return;
    }
    lastExpanded = expanded;
    // The dots learn of the change before relayout asks them for their row width.
    dots->expandedChanged(expanded);
    configureButtons();
    relayout();
    update();
}

// Uses the icon widget if one is given, otherwise the named symbol. The button starts hidden, and
// configureButtons decides when it shows.
HUI::IconButton *UnifiedRecorderView::makeButton(
    QWidget *icon, const QString &symbol, const QString &label, std::function<void()> action)
{
    HUI::IconButton *button = icon ? new HUI::IconButton(icon, label, std::move(action), this)
                                   : new HUI::IconButton(symbol, label, std::move(action), this);
    button->circular(true).size(HUI::ButtonSize::medium);
    button->setCursor(Qt::ArrowCursor);
    button->hide();
    // The property remembers the last hover value seen, so buttonHoverChanged runs once per enter
    // or leave even if the signal repeats. Before the first change it reads as false.
    connect(button, &HUI::Pressable::stateChanged, this, [this, button] {
        const bool hovered = button->isHovered();
        if (button->property("recorderHovered").toBool() != hovered) {
            button->setProperty("recorderHovered", hovered);
            buttonHoverChanged(button, hovered);
        }
    });
    return button;
}

// Keeps the hover marks, colours and hints in step with the pointer. The menu and progress buttons
// match no branch, so they neither show a hint nor clear one.
void UnifiedRecorderView::buttonHoverChanged(HUI::IconButton *button, bool entered)
{
    if (entered) {
        // Over a child the bar sees no moves and no leave: without this, a quick flick from
        // the track onto a button and back would find the track still marked and never hint.
        trackHovered = false;
    }
    if (button == startButton) {
        isMicButtonHovering = entered;
        startButton->variant(entered ? ButtonVariant::danger : ButtonVariant::default_);
        entered ? showHint(RecorderHints::startHint()) : clearHint();
    } else if (button == stopButton) {
        isStopButtonHovering = entered;
        stopButton->variant(entered ? ButtonVariant::danger : ButtonVariant::default_);
        entered ? showHint(RecorderHints::stopHint()) : clearHint();
    } else if (button == cancelButton) {
        // The cancel button serves every state but idle; in an error its hint is the short one,
        // just as configureButtons shortens its accessible name.
        const bool error = model.state().value == Case::error;
        entered ? showHint(error ? RecorderHints::shortCancelHint() : RecorderHints::cancelHint())
                : clearHint();
    } else if (button == retryButton) {
        entered ? showHint(RecorderHints::retryHint()) : clearHint();
    }
}

HUI::IconButton *UnifiedRecorderView::leftButton() const
{
    if (!isExpanded()) {
        return nullptr;
    }
    return isIdle() ? menuButton : cancelButton;
}

HUI::IconButton *UnifiedRecorderView::rightButton() const
{
    if (!isExpanded()) {
        return nullptr;
    }
    switch (model.state().value) {
    case Case::idle:
        return startButton;
    case Case::recording:
        return stopButton;
    case Case::processing:
        return progressButton;
    case Case::error:
        return retryButton;
    }
    // Reached only by a value outside the four cases, which leaves the right slot empty.
    return nullptr;
}

void UnifiedRecorderView::configureButtons()
{
    cancelButton->setAccessibleName(model.state().value == Case::error
            ? QStringLiteral("Cancel")
            : QStringLiteral("Cancel recording"));
    // Reapplied from the marks, so a reset in stateChanged also takes the danger colour away.
    startButton->variant(isMicButtonHovering ? ButtonVariant::danger : ButtonVariant::default_);
    stopButton->variant(isStopButtonHovering ? ButtonVariant::danger : ButtonVariant::default_);
    HUI::IconButton *left = leftButton();
    HUI::IconButton *right = rightButton();
    // Only the buttons in the two slots become visible. While collapsed both are null, which
    // matches no button, so all six hide.
    for (HUI::IconButton *button :
        {menuButton, startButton, stopButton, cancelButton, progressButton, retryButton}) {
        button->setVisible(button == left || button == right);
    }
}

void UnifiedRecorderView::relayout()
{
    const Theme &t = theme();
    const SpacingTokens &sp = t.spacing();
    const double control = t.size().control.medium.size;
    const bool idle = isIdle();
    const bool expanded = isExpanded();
    const bool dotsExpanded = idle ? expanded : true;

    // The low track appears only when idle and collapsed, the same case in which the padding below
    // is zero.
    const double frameHeight = dotsExpanded ? sp.large : sp.small;
    const double trackPadding = (idle && !expanded) ? 0 : sp.xsmall;
    const double trackWidth = 2 * sp.small + dots->rowWidth(sp.xxsmall);
    const double trackHeight = frameHeight + 2 * trackPadding;
    const bool buttons = expanded;
    const double rowHeight = std::max(trackHeight, buttons ? control : 0.0);
    // If, say, control were 32, xsmall 8 and trackWidth 132, this gives 212 and an expanded width
    // of 228. The left slot then starts at 8, the track at 48 and the right slot at 188, which
    // leaves 8 free at the right end.
    const double contentWidth = trackWidth + (buttons ? 2 * (control + sp.xsmall) : 0);
    const double height = rowHeight + 2 * sp.xxsmall;
    // Collapsed, the bar keeps a fixed width; a row still shrinking back overflows it, so the
    // well is never cut off.
    const double width
        = expanded ? contentWidth + 2 * sp.xsmall : std::max(control + 2 * sp.small, trackWidth);

    // Rounded up, so that whole pixels hold the fractional content; x0 then centres the row in
    // what results.
    const QSize newSize(int(std::ceil(width)), int(std::ceil(height)));
    const double x0 = (newSize.width() - contentWidth) / 2;
    const double midY = newSize.height() / 2.0;
    double x = x0;
    const QRect leftSlot = QRectF(x, midY - control / 2, control, control).toRect();
    // Without buttons the track begins at x0 itself. The slots are still assigned below, but to
    // hidden buttons.
    if (buttons) {
        x += control + sp.xsmall;
    }
    track = QRectF(x, midY - trackHeight / 2, trackWidth, trackHeight);
    x += trackWidth + sp.xsmall;
    const QRect rightSlot = QRectF(x, midY - control / 2, control, control).toRect();
    // Buttons on the same side share one rectangle, so swapping them takes no more than a change
    // of visibility.
    for (HUI::IconButton *button : {menuButton, cancelButton}) {
        button->setGeometry(leftSlot);
    }
    for (HUI::IconButton *button : {startButton, stopButton, progressButton, retryButton}) {
        button->setGeometry(rightSlot);
    }
    if (newSize != size()) {
        setFixedSize(newSize);
        updateGeometry();
    }
    // Sent even when the size stayed the same, because the track or the visible shape may have
    // changed within it.
    emit geometryChanged();
}

void UnifiedRecorderView::paintEvent(QPaintEvent *)
{
    const Theme &t = theme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double thin = t.size().borderWidth.thin;
    const bool expanded = isExpanded();
    const bool idle = isIdle();

    if (expanded) {
        // A pen straddles its path, so the path moves in by half the pen's width; at a width of 1
        // that is 0.5 per side, and no part of the stroke is cut off at the widget's edge.
        const QRectF outline = QRectF(rect()).adjusted(thin / 2, thin / 2, -thin / 2, -thin / 2);
        painter.setPen(QPen(t.borderColor.default_.toQColor(), thin));
        painter.setBrush(t.bgColor.default_.toQColor());
        painter.drawPath(capsule(outline));
    }

    // The well: inset fill, a soft inner shadow when the engine is ready, a thin outline.
    const double wellReady = wellReadiness->value();
    const QPainterPath well = capsule(track);
    painter.setPen(Qt::NoPen);
    painter.setBrush(t.bgColor.inset.toQColor());
    painter.drawPath(well);
    if (wellReady > 0) {
        painter.save();
        // The clip hides the outer half of each stroke: of widths 4 and 2, bands of 2 and 1 remain
        // inside. At full readiness and with an opaque colour, the outermost band gets both, about
        // 0.19 opacity, and the next one 0.10. The restore below lifts the clip for the outline.
        painter.setClipPath(well);
        painter.setBrush(Qt::NoBrush);
        // Stands in for a 4-point outline blurred by 2: two strokes fading inwards.
        for (const auto &[width, alpha] : {std::pair {4.0, 0.10}, std::pair {2.0, 0.10}}) {
            painter.setPen(QPen(t.fgColor.neutral.opacity(alpha * wellReady).toQColor(), width));
            painter.drawPath(well);
        }
        painter.restore();
    }
    const QRectF wellOutline = track.adjusted(thin / 2, thin / 2, -thin / 2, -thin / 2);
    painter.setPen(
        QPen(RecorderFade::mix(t.borderColor.muted, t.borderColor.default_, wellReady).toQColor(),
            thin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(capsule(wellOutline));

    // Painted last, on top of the well. The dots follow their own readiness, which can be on while
    // the bar is idle and the well's is off.
    dots->paint(
        painter, track, t, t.spacing().xxsmall, idle ? expanded : true, dotReadiness->value());
}

void UnifiedRecorderView::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    if (!isIdle()) {
        return;
    }
    // Coming back before the delay has run out keeps the bar open without a flicker.
    Clock::shared().cancel(collapseDebounceTimer);
    collapseDebounceTimer = 0;
    hovering = true;
    expandedMaybeChanged();
}

void UnifiedRecorderView::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    // Done before the delay starts, so the track's hint goes at once while the collapse waits.
    setTrackHovered(false);
    if (!isIdle()) {
        return;
    }
    // Replaces an earlier wait, so at most one collapse is pending.
    Clock::shared().cancel(collapseDebounceTimer);
    collapseDebounceTimer = Clock::shared().after(collapseDebounceDelayMs, this, [this] {
        // Zero marks that no collapse is pending. If the stored setting holds the bar open, the
        // call below finds no change and nothing moves.
        collapseDebounceTimer = 0;
        hovering = false;
        expandedMaybeChanged();
    });
}

void UnifiedRecorderView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        return;
    }
    // A press here is only noted, and mouseReleaseEvent decides whether it was a click. Returning
    // early keeps it from starting a window move.
    if (isIdle() && track.contains(event->position())) {
        if (!mouseDownLocation) {
            // Global coordinates stay comparable even if the bar moves or changes size before the
            // release.
            mouseDownLocation = event->globalPosition();
        }
        return;
    }
    // The bar's background moves the panel.
    if (QWindow *handle = window()->windowHandle(); handle && handle->isVisible()) {
        handle->startSystemMove();
    }
}

void UnifiedRecorderView::mouseMoveEvent(QMouseEvent *event)
{
    // Runs on each move, but setTrackHovered ignores repeats, so the hint is requested once per
    // entry.
    setTrackHovered(isIdle() && isExpanded() && track.contains(event->position()));
}

void UnifiedRecorderView::mouseReleaseEvent(QMouseEvent *event)
{
    // Copied and cleared first, so a release that starts nothing still ends the press.
    const std::optional<QPointF> down = mouseDownLocation;
    mouseDownLocation.reset();
    if (!down || !isExpanded() || !isIdle()) {
        return;
    }
    const QPointF up = event->globalPosition();
    // Each axis is checked on its own: a shift of 5 by 5 still counts as a click, one of 6 by 0
    // does not.
    if (std::abs(up.x() - down->x()) <= clickSlop && std::abs(up.y() - down->y()) <= clickSlop) {
        model.startRecording();
    }
}

void UnifiedRecorderView::setTrackHovered(bool hovered)
{
    if (hovered == trackHovered) {
        return;
    }
    // Set before the state check, so the flag stays right even when no hint may be shown.
    trackHovered = hovered;
    if (!isIdle() || !isExpanded()) {
        return;
    }
    hovered ? showHint(RecorderHints::trackHint()) : clearHint();
}

void UnifiedRecorderView::showHint(const QString &text)
{
    model.showMessage(text, MessageType::neutral, false, {}, hintSeconds);
}

void UnifiedRecorderView::clearHint()
{
    // Leaving a control drops whatever message is up, the view model's own ones too.
    model.clearMessage();
}

void UnifiedRecorderView::showMenu()
{
    // Ctrl counts if it was down at the button's last press or release, or is down now, so letting
    // go of it early does not lose the click.
    const bool ctrlClick
        = (menuClickModifiers | QGuiApplication::keyboardModifiers()) & Qt::ControlModifier;
    // Cleared so that this click's modifiers cannot count again for a later call.
    menuClickModifiers = {};
    if (ctrlClick) {
        RecorderMenu::countUnlockClick(model, defaults, devModeUnlockCount);
    }
    // The pointer turns null once its menu is deleted, so this runs only while an earlier menu
    // still exists.
    if (menu) {
        menu->close();
        menu->deleteLater();
    }
    menu = RecorderMenu::build(model, defaults, this);
    QMenu *shown = menu;
    // Queued, because aboutToHide comes while the menu is still closing and its own code is
    // running.
    connect(shown, &QMenu::aboutToHide, shown, &QObject::deleteLater, Qt::QueuedConnection);
    shown->popup(QCursor::pos());
}

void UnifiedRecorderView::themeChanged()
{
    // The spinner was given its colour at creation, so a new theme has to be passed on. Spacing
    // and control sizes come from the theme too, hence the new layout.
    spinner->setColor(theme().fgColor.default_.toQColor());
    relayout();
}

bool UnifiedRecorderView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == menuButton
        && (event->type() == QEvent::MouseButtonPress
            || event->type() == QEvent::MouseButtonRelease)) {
        // The cast holds because both event types checked above are mouse events. A release
        // overwrites what the press stored.
        menuClickModifiers = static_cast<QMouseEvent *>(event)->modifiers();
    }
    // The event is only observed here and goes on to the button, so the click still works.
    return QWidget::eventFilter(watched, event);
}
