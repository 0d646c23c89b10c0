/*
 * Measures, paints and handles input for one choice in a segmented control. A press calls the
 * stored action and a plain arrow key emits stepRequested, but neither touches the selected flag;
 * that changes through setSelected, so the holder decides what is chosen. contentSize is the
 * common measure: sizeHint adds padding to it, while paintEvent and relayout both centre the row
 * by it, the first drawing icon and label, the second placing the counter child. A new part in the
 * row therefore has to be added to all of them.
 */
#include "HaldenKit/Components/Segment.h"

#include "HaldenKit/Components/CounterLabel.h"
#include "HaldenKit/Components/Icon.h"
#include "HaldenKit/Components/IconGlyphs.h"
#include "HaldenKit/Components/InstantTooltip.h"
#include "HaldenKit/Components/Surface.h"
#include "HaldenKit/Components/Text.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>

#include <cmath>

namespace HUI {

namespace {

// The icon follows the body text size but never drops below the small icon size.
double iconSide(const Theme &theme, SegmentedControlSize size)
{
    const TypographyToken t = size == SegmentedControlSize::small ? theme.typography().bodySmall()
                                                                  : theme.typography().bodyMedium();
    return std::max(t.size, iconPoints(IconSize::small));
}

} // namespace

double segmentedControlContainerRadius(const Theme &theme)
{
    return theme.size().borderRadius.medium;
}

// A corner nested inside another looks even when its radius shrinks with the distance between
// them. With a medium radius of 6 and a small one of 3, a gap of 4 gives 4, and a gap of 8 gives 3
// instead of 2.
double segmentedControlSegmentRadius(const Theme &theme, double gap)
{
    const auto &radius = theme.size().borderRadius;
    return std::max(radius.medium - gap / 2, radius.small);
}

double segmentedControlHeight(const Theme &theme, SegmentedControlSize size)
{
    return size == SegmentedControlSize::small ? theme.size().control.small.size
                                               : theme.size().control.medium.size;
}

SegmentMetrics segmentMetrics(
    const Theme &theme, SegmentedControlSize size, bool isSelected, bool isIconOnly)
{
    const auto &control = theme.size().control;
    const double inset = theme.spacing().xxsmall;
    const double p = size == SegmentedControlSize::small ? control.small.paddingInline.normal
                                                         : control.medium.paddingInline.normal;
    // With a control 28 high and an inset of 2 the square is 24, so an icon-only segment has
    // content of 36 by 24 and, with its padding, is 40 wide.
    const double square
        = (size == SegmentedControlSize::small ? control.small.size : control.medium.size)
        - 2 * inset;
    SegmentMetrics m {inset, p, square, {}, {1.5 * square, square}};
    if (isIconOnly) {
        m.padding = QMarginsF(inset, inset, inset, inset);
    } else if (isSelected) {
        // The doubled vertical padding does not make a selected segment taller: sizeHint takes the
        // left and right padding from here and its height from segmentedControlHeight.
        m.padding = QMarginsF(p, 2 * inset, p, 2 * inset);
    } else {
        m.padding = QMarginsF(p, inset, p, inset);
    }
    return m;
}

// The unnamed int tells this constructor apart from the public template, which wraps the value in
// a QVariant and delegates here. The press handler reads onSelect when it runs, so the action may
// be set or replaced later; without one a press does nothing.
Segment::Segment(const QString &label, QVariant value, QWidget *parent, int)
    : Pressable(
        [this] {
            if (onSelect) {
                onSelect(segmentValue);
            }
        },
        parent)
    , AccessibleControl(this)
    , labelText(label)
    , segmentValue(std::move(value))
{
    setAccessibleName(label);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
}

Segment &Segment::leadingVisual(const QString &symbolName)
{
    leadingSymbol = symbolName;
    updateGeometry();
    update();
    return *this;
}

Segment &Segment::count(int value)
{
    // The counter is made on the first call and reused after that. From then on the segment no
    // longer counts as icon-only, even for a count of 0.
    if (!counter) {
        counter = new CounterLabel(QString(), this);
        // Presses and hover on the number must reach the segment beneath it.
        counter->setAttribute(Qt::WA_TransparentForMouseEvents);
        // A child added to a parent that is already visible stays hidden until it is shown.
        counter->show();
    }
    counter->setCount(QString::number(value));
    updateGeometry();
    relayout();
    return *this;
}

Segment &Segment::help(const QString &text)
{
    helpString = text;
    // Without a label the help text is the only wording a screen reader could announce, so it
    // becomes the name; otherwise it adds to the label as the description.
    if (accessibleName().isEmpty()) {
        setAccessibleName(text);
    } else {
        setAccessibleDescription(text);
    }
    return *this;
}

void Segment::setSelected(bool value)
{
    // The holder sets this on all its segments whenever the choice is refreshed, so unchanged ones
    // must return before they announce anything.
    if (selected == value) {
        return;
    }
    selected = value;
    updateGeometry();
    relayout();
    update();
    QAccessible::State changed;
    changed.checked = true;
    announceStateChange(changed);
}

void Segment::setSegmentedControlSize(SegmentedControlSize size)
{
    sizeCase = size;
    updateGeometry();
    relayout();
}

void Segment::setOnSelect(std::function<void(const QVariant &)> action)
{
    onSelect = std::move(action);
}

bool Segment::isIconOnly() const
{
    return labelText.isEmpty() && leadingSymbol && !counter;
}

QFont Segment::textFont() const
{
    const TypographyToken t = sizeCase == SegmentedControlSize::small
        ? theme().typography().bodySmall()
        : theme().typography().bodyMedium();
    return uiFont(t.size, selected ? FontWeight::semibold : FontWeight::regular);
}

Color Segment::iconColor() const
{
    return selected ? theme().fgColor.default_ : theme().fgColor.muted;
}

// Adds up the widths of the parts present and puts a gap between neighbours: an icon of 16, a
// label of 40 and a counter of 20 with a gap of 4 give 76 + 8 = 84.
QSizeF Segment::contentSize() const
{
    const SegmentMetrics m = segmentMetrics(theme(), sizeCase, selected, isIconOnly());
    if (isIconOnly()) {
        return m.iconOnlyContent;
    }
    const double gap = theme().spacing().xsmall;
    const QFontMetricsF fm(textFont());
    // The semibold width, so a segment keeps its width when it becomes selected.
    const TypographyToken t = sizeCase == SegmentedControlSize::small
        ? theme().typography().bodySmall()
        : theme().typography().bodyMedium();
    const QFontMetricsF bold(uiFont(t.size, FontWeight::semibold));
    QList<double> parts;
    if (leadingSymbol) {
        parts << iconSide(theme(), sizeCase);
    }
    if (!labelText.isEmpty()) {
        parts << std::ceil(bold.horizontalAdvance(labelText));
    }
    if (counter) {
        parts << counter->sizeHint().width();
    }
    double w = 0;
    for (double part : parts) {
        w += part;
    }
    // With no parts the signed count gives -1, which the max turns into 0 so the width cannot go
    // negative.
    w += gap * std::max<qsizetype>(0, parts.size() - 1);
    return {w, std::ceil(fm.height())};
}

QSize Segment::sizeHint() const
{
    const SegmentMetrics m = segmentMetrics(theme(), sizeCase, selected, isIconOnly());
    const QSizeF content = contentSize();
    const double h = segmentedControlHeight(theme(), sizeCase);
    return {int(std::ceil(content.width() + m.padding.left() + m.padding.right())), int(h)};
}

QAccessible::Role Segment::accessibleRole() const
{
    return QAccessible::PageTab;
}

QAccessible::State Segment::accessibleState() const
{
    QAccessible::State s;
    s.selectable = true;
    s.selected = selected;
    return s;
}

void Segment::relayout()
{
    if (!counter) {
        return;
    }
    const QSize hint = counter->sizeHint();
    const SegmentMetrics m = segmentMetrics(theme(), sizeCase, selected, isIconOnly());
    const QSizeF content = contentSize();
    // Puts the counter at the right end of the centred row: in a width of 100 with content 60 and
    // a counter of 20, the row starts at 20 and the counter at 60.
    const double left = (width() - content.width()) / 2;
    counter->setGeometry(int(std::round(left + content.width() - hint.width())),
        (height() - hint.height()) / 2, hint.width(), hint.height());
    Q_UNUSED(m);
}

void Segment::resizeEvent(QResizeEvent *event)
{
    Pressable::resizeEvent(event);
    relayout();
}

void Segment::refreshStyle()
{
    // The tooltip is created the first time it is needed and then kept. Later calls hide it
    // through setShown once the pointer leaves or the segment is disabled.
    const bool showTip = isHovered() && helpString && !helpString->isEmpty() && isEnabled();
    if (showTip && !tip) {
        tip = new InstantTooltip(*helpString, this);
    }
    if (tip) {
        tip->setText(helpString.value_or(QString()));
        tip->setShown(showTip);
    }
    update();
}

void Segment::keyPressEvent(QKeyEvent *event)
{
    // The keypad flag is ignored because macOS sets it for ordinary arrow keys too. Arrows with
    // Shift, Control or the like go to the base class.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right)) {
        // The comparison flips the direction in right-to-left layouts: Right gives +1 normally and
        // -1 there, and Left the reverse.
        const bool forward
            = (event->key() == Qt::Key_Right) != (layoutDirection() == Qt::RightToLeft);
        emit stepRequested(forward ? 1 : -1);
        return;
    }
    Pressable::keyPressEvent(event);
}

void Segment::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme &t = theme();
    const double radius = segmentedControlSegmentRadius(t, 0);
    const QRectF box(rect());
    if (selected) {
        Surface {t.bgColor.muted, t.borderColor.default_, t.size().borderWidth.thin, radius}.paint(
            painter, box);
    }
    const QSizeF content = contentSize();
    double x = (width() - content.width()) / 2;
    const double gap = t.spacing().xsmall;
    if (leadingSymbol) {
        const double side = iconSide(t, sizeCase);
        // Icon-only content is wider than the icon, so starting at x would leave it off centre; it
        // is centred in the widget instead.
        const QRectF iconRect(
            isIconOnly() ? (width() - side) / 2 : x, (height() - side) / 2, side, side);
        painter.setFont(IconGlyphs::font(side));
        painter.setPen(QColor(iconColor()));
        painter.drawText(iconRect, Qt::AlignCenter, IconGlyphs::glyph(*leadingSymbol));
        x += side + gap;
    }
    if (!labelText.isEmpty()) {
        painter.setFont(textFont());
        painter.setPen(QColor(t.fgColor.default_));
        const QFontMetricsF fm(textFont());
        // The text is drawn at its current weight while the row was measured in semibold. The
        // slack falls after the label, so its left edge stays put when the selection changes. The
        // extra 1 leaves room for rounding.
        const double w = std::ceil(fm.horizontalAdvance(labelText));
        painter.drawText(
            QRectF(x, 0, w + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, labelText);
    }
    // Painted last so that the fill, icon and label cannot cover it.
    paintFocusRing(painter, box, radius);
}

} // namespace HUI
