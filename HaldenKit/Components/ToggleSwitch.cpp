/*
 * Draws an on/off switch and its status label around a caller-supplied Binding<bool>. The track
 * widget takes the input: toggle() writes the binding, and the observer set up in its constructor
 * runs follow(), which slides the knob, tells assistive technology and emits valueShown. The outer
 * widget answers that signal with refresh(), which rebuilds the row and restyles the label. A
 * value changed from outside takes the same path, so the binding is the single source of the
 * state. Loading is kept in the track, and the outer widget reads it from there.
 */
#include "HaldenKit/Components/ToggleSwitch.h"

#include "HaldenKit/Components/Spinner.h"
#include "HaldenKit/Components/Surface.h"
#include "HaldenKit/Components/Text.h"
#include "HaldenKit/Theme/BaseSize.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVariantAnimation>

namespace HUI {

namespace {

constexpr int transitionMilliseconds = 80;

} // namespace

ToggleSwitchMetrics toggleSwitchMetrics(ToggleSwitchSize size)
{
    if (size == ToggleSwitchSize::small) {
        return {BaseSize::s48, BaseSize::s24, BaseSize::s12};
    }
    return {BaseSize::s64, BaseSize::s32, BaseSize::s16};
}

// Exactly one of the two icon colours is set in each state, the line while on and the circle while
// off, and paintEvent draws whichever has a value.
ToggleSwitchColors toggleSwitchColors(const Theme &theme, bool isAccepting, bool isOn)
{
    const Color line = theme.fgColor.onEmphasis;
    if (isAccepting) {
        if (isOn) {
            return {theme.bgColor.accent.emphasis, Color::clear(), theme.bgColor.default_,
                theme.borderColor.default_, line, std::nullopt, theme.fgColor.default_};
        }
        return {theme.bgColor.neutral.muted, theme.borderColor.default_, theme.bgColor.default_,
            theme.borderColor.default_, std::nullopt, theme.fgColor.muted, theme.fgColor.default_};
    }
    // The explicit std::optional<Color> is needed because a conditional expression cannot join a
    // bare Color with std::nullopt.
    return {theme.bgColor.disabled, Color::clear(), theme.bgColor.disabled,
        theme.borderColor.disabled, isOn ? std::optional<Color>(line) : std::nullopt,
        isOn ? std::nullopt : std::optional<Color>(theme.fgColor.onEmphasis), theme.fgColor.muted};
}

ToggleSwitchTrack::ToggleSwitchTrack(Binding<bool> isOn, QWidget *parent)
    : Pressable([this] { toggle(); }, parent)
    , AccessibleControl(this)
    , value(std::move(isOn))
    , slide(new QVariantAnimation(this))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(QString());
    // The knob takes its place directly, before the observer exists, so the first paint shows the
    // current value without a slide.
    knob = value.get() ? 1 : 0;
    slide->setDuration(transitionMilliseconds);
    slide->setEasingCurve(QEasingCurve::Linear);
    connect(slide, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        knob = v.toDouble();
        update();
    });
    value.observe(this, [this] { follow(); });
}

void ToggleSwitchTrack::setSwitchSize(ToggleSwitchSize size)
{
    sizeCase = size;
    // The size policy is fixed and sizeHint() follows sizeCase, so the layout has to be told to
    // ask again.
    updateGeometry();
    update();
}

// Repaints the track alone. The spinner and the label colour belong to ToggleSwitch, whose
// loading() calls refresh() after this.
void ToggleSwitchTrack::setLoading(bool on)
{
    loading = on;
    update();
}

ToggleSwitchColors ToggleSwitchTrack::colors() const
{
    return toggleSwitchColors(theme(), acceptsInteraction(), value.get());
}

QSize ToggleSwitchTrack::sizeHint() const
{
    const ToggleSwitchMetrics m = toggleSwitchMetrics(sizeCase);
    return {int(m.width), int(m.height)};
}

QAccessible::State ToggleSwitchTrack::accessibleState() const
{
    QAccessible::State s;
    s.checkable = true;
    s.checked = value.get();
    return s;
}

QString ToggleSwitchTrack::accessibleValue() const
{
    return value.get() ? tr("On") : tr("Off");
}

// Leaves the knob alone: it moves when the binding reports the change to follow().
void ToggleSwitchTrack::toggle()
{
    if (!acceptsInteraction()) {
        return;
    }
    value.set(!value.get());
}

// Brings knob, assistive technology and label in line with the binding, whoever changed it.
void ToggleSwitchTrack::follow()
{
    const double target = value.get() ? 1 : 0;
    // Stopping first lets a reversal start from where the knob is: switched off at 0.4, it slides
    // from 0.4 to 0, still over the full 80 ms. An invisible track jumps straight to the target.
    slide->stop();
    if (!isVisible()) {
        knob = target;
    } else if (knob != target) {
        slide->setStartValue(knob);
        slide->setEndValue(target);
        slide->start();
    }
    update();
    QAccessible::State changed;
    // The flag names the state that changed, not its new value, so it is true for switching off as
    // well.
    changed.checked = true;
    announceStateChange(changed);
    // Sent as the slide starts, so the label changes at once and does not wait for the knob to
    // arrive.
    emit valueShown();
}

void ToggleSwitchTrack::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ToggleSwitchMetrics m = toggleSwitchMetrics(sizeCase);
    const auto &size = theme().size();
    const double thin = size.borderWidth.thin;
    const ToggleSwitchColors c = colors();
    const QRectF box(0, 0, m.width, m.height);
    Surface {c.trackBackground, c.trackBorder, thin, size.borderRadius.medium}.paint(painter, box);

    const double half = m.width / 2;
    const double icon = m.iconSize;
    painter.save();
    painter.setClipRect(box);
    // The line glyph centred in the left half while on, the ring in the right half while off.
    if (c.lineIcon) {
        const double x = half / 2;
        // With a height of 32 and an icon of 16, top is 8 and the line runs from y = 10 to y = 22,
        // three quarters of the icon.
        const double top = (m.height - icon) / 2;
        QPen pen(QColor(*c.lineIcon), thin);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        painter.drawLine(QPointF(x, top + 0.125 * icon), QPointF(x, top + 0.875 * icon));
    }
    if (c.circleIcon) {
        const double d = 0.75 * icon;
        // With a width of 64, a height of 32 and an icon of 16, the ring is 12 across and starts
        // at x = 32 + 10 = 42, y = 10.
        const QRectF ring(half + (half - d) / 2, (m.height - d) / 2, d, d);
        Surface {Color::clear(), *c.circleIcon, thin, 0, true}.paint(painter, ring);
    }
    painter.restore();

    // Painted after the glyphs, so the sliding knob covers and uncovers them. With a width of 64,
    // knob = 0.5 puts its left edge at 16.
    const QRectF knobRect(knob * half, 0, half, m.height);
    Surface {c.knobBackground, c.knobBorder, thin, size.borderRadius.medium - thin}.paint(
        painter, knobRect);
    paintFocusRing(painter, box, size.borderRadius.medium);
}

// The track and the label start without a parent; the refresh() at the end adds them to the row,
// which makes them children of this widget. The spinner gets its parent here because refresh()
// adds it to the row only while loading.
ToggleSwitch::ToggleSwitch(Binding<bool> isOn, QWidget *parent)
    : QWidget(parent)
    , ThemeClient(this)
    , value(isOn)
    , row(new QHBoxLayout(this))
    , switchTrack(new ToggleSwitchTrack(isOn))
    , label(new Text)
    , spinner(new Spinner(this))
{
    spinner->size(SpinnerSize::small).accessibilityLabel(QString());
    spinner->hide();
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(int(theme().spacing().small));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusProxy(switchTrack);
    connect(switchTrack, &ToggleSwitchTrack::valueShown, this, &ToggleSwitch::refresh);
    refresh();
}

ToggleSwitch &ToggleSwitch::size(ToggleSwitchSize size)
{
    sizeCase = size;
    switchTrack->setSwitchSize(size);
    refresh();
    return *this;
}

ToggleSwitch &ToggleSwitch::loading(bool loading)
{
    // Must come before refresh(), which asks the track whether it is loading.
    switchTrack->setLoading(loading);
    refresh();
    return *this;
}

ToggleSwitch &ToggleSwitch::statusLabelPosition(StatusLabelPosition value)
{
    position = value;
    refresh();
    return *this;
}

ToggleSwitch &ToggleSwitch::statusLabels(const QString &on, const QString &off)
{
    onLabel = on;
    offLabel = off;
    refresh();
    return *this;
}

// The label's colour comes from the track's colors(), which depends on the enabled state, so it is
// fetched again when that changes.
void ToggleSwitch::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange) {
        refresh();
    }
    QWidget::changeEvent(event);
}

void ToggleSwitch::themeChanged()
{
    refresh();
}

// Rebuilds the row from the current state. addWidget appends, so the widgets are taken out first
// and put back in the wanted order; removeWidget neither deletes nor reparents them. While loading
// with the label at the start, the order is spinner, label, track.
void ToggleSwitch::refresh()
{
    row->removeWidget(spinner);
    row->removeWidget(label);
    row->removeWidget(switchTrack);
    if (switchTrack->isLoading()) {
        row->addWidget(spinner, 0, Qt::AlignVCenter);
        spinner->show();
    } else {
        spinner->hide();
    }
    if (position == StatusLabelPosition::start) {
        row->addWidget(label, 0, Qt::AlignVCenter);
        row->addWidget(switchTrack);
    } else {
        row->addWidget(switchTrack);
        row->addWidget(label, 0, Qt::AlignVCenter);
    }
    label->setText(value.get() ? onLabel : offLabel);
    label->size(sizeCase == ToggleSwitchSize::small ? TextSize::bodySmall : TextSize::bodyMedium)
        .foregroundColor(switchTrack->colors().statusText);
    updateGeometry();
}

} // namespace HUI
