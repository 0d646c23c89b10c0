/*
 * Lines segments up on a painted track and, in the builder form, keeps them in step with a chosen
 * value. A press or an arrow key in a segment ends in choose(), which the typed subclass turns
 * into a write to its binding; refresh() then asks isChosen about each segment and marks it.
 * Segments are thus never marked directly by the input that picked them.
 */
#include "HaldenKit/Components/SegmentedControl.h"

#include "HaldenKit/Components/Surface.h"

#include <QHBoxLayout>
#include <QPainter>

#include <cmath>

namespace HUI {

SegmentedTrack::SegmentedTrack(QWidget *parent)
    : QWidget(parent), ThemeClient(this), row(new QHBoxLayout(this))
{
    row->setContentsMargins(0, 0, 0, 0);
    // Rounded up because a cast alone would turn a hairline of 0.5 into 0 and let neighbouring
    // segments touch.
    row->setSpacing(int(std::ceil(theme().size().borderWidth.thin)));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SegmentedTrack::addSegment(Segment *segment)
{
    items << segment;
    // The layout makes the segment a child of the track, which then owns it. The stretch follows
    // the current mode, so segments may be added before or after setFullWidth.
    row->addWidget(segment, stretch ? 1 : 0);
}

void SegmentedTrack::setControlSize(SegmentedControlSize size)
{
    sizeCase = size;
    setFixedHeight(int(segmentedControlHeight(theme(), size)));
    updateGeometry();
}

void SegmentedTrack::setFullWidth(bool fullWidth)
{
    stretch = fullWidth;
    setSizePolicy(fullWidth ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    for (Segment *segment : items) {
        row->setStretchFactor(segment, fullWidth ? 1 : 0);
    }
    updateGeometry();
}

QSize SegmentedTrack::sizeHint() const
{
    int w = 0;
    for (Segment *segment : items) {
        w += segment->sizeHint().width();
    }
    // Segments 40, 50 and 60 wide with spacing 1 give 152; an empty track gives 0.
    w += row->spacing() * std::max<qsizetype>(0, items.size() - 1);
    return {w, int(segmentedControlHeight(theme(), sizeCase))};
}

void SegmentedTrack::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme &t = theme();
    const Color border = t.borderColor.default_;
    // A clear border gets no width, so the surface reserves no outline for it.
    Surface {t.bgColor.inset, border, border.isClear() ? 0 : t.size().borderWidth.thin,
        segmentedControlContainerRadius(t)}
        .paint(painter, rect());
}

SegmentedControl::SegmentedControl(const QList<Segment *> &segments, QWidget *parent)
    : SegmentedTrack(parent)
{
    setControlSize(SegmentedControlSize::medium);
    for (Segment *segment : segments) {
        addSegment(segment);
        // It never selects, so only its first segment is a Tab stop (for the tooltips).
        segment->setFocusPolicy(segment == segments.first() ? Qt::TabFocus : Qt::NoFocus);
    }
}

SegmentedControl &SegmentedControl::size(SegmentedControlSize size)
{
    setControlSize(size);
    return *this;
}

SegmentedControl &SegmentedControl::fullWidth(bool fullWidth)
{
    setFullWidth(fullWidth);
    return *this;
}

// Does not call refresh(): isChosen is still pure virtual while this constructor runs, so the
// subclass makes the first call once its binding exists.
SegmentedControlBuilderBase::SegmentedControlBuilderBase(
    const QList<Segment *> &segments, QWidget *parent)
    : SegmentedTrack(parent)
{
    setControlSize(SegmentedControlSize::medium);
    for (Segment *segment : segments) {
        addSegment(segment);
        segment->setOnSelect([this](const QVariant &value) { choose(value); });
        connect(segment, &Segment::stepRequested, this,
            [this, segment](int delta) { step(segment, delta); });
    }
}

SegmentedControlBuilderBase &SegmentedControlBuilderBase::size(SegmentedControlSize size)
{
    setControlSize(size);
    for (Segment *segment : items) {
        // Fonts, icon size and padding depend on the segment's own size, so changing the track's
        // height is not enough.
        segment->setSegmentedControlSize(size);
    }
    return *this;
}

SegmentedControlBuilderBase &SegmentedControlBuilderBase::fullWidth(bool fullWidth)
{
    setFullWidth(fullWidth);
    return *this;
}

void SegmentedControlBuilderBase::refresh()
{
    Segment *stop = nullptr;
    for (Segment *segment : items) {
        const bool chosen = isChosen(segment->value());
        segment->setSelected(chosen);
        // The first match becomes the Tab stop even if several segments hold the chosen value;
        // with no match the first segment does, so the control stays reachable by keyboard.
        if (chosen && !stop) {
            stop = segment;
        }
    }
    if (!stop && !items.isEmpty()) {
        stop = items.first();
    }
    for (Segment *segment : items) {
        // A focused segment remains a Tab stop although another is chosen.
        segment->setFocusPolicy(
            segment == stop || segment->hasFocus() ? Qt::TabFocus : Qt::NoFocus);
    }
    updateGeometry();
}

void SegmentedControlBuilderBase::step(Segment *from, int delta)
{
    const qsizetype index = items.indexOf(from);
    if (index < 0) {
        return;
    }
    // Steps stop at the ends without wrapping: +1 from the last of three stays at index 2 and
    // chooses that value again.
    const qsizetype next = std::clamp<qsizetype>(index + delta, 0, items.size() - 1);
    Segment *target = items.at(next);
    target->setFocusPolicy(Qt::TabFocus);
    // Focus moves before the write, so a refresh() set off by choose() finds the target focused
    // and keeps it as a Tab stop even if the binding did not take the value.
    target->setFocus(Qt::TabFocusReason);
    choose(target->value());
}

} // namespace HUI
