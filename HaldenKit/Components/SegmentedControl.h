#pragma once

#include "HaldenKit/Components/Binding.h"
#include "HaldenKit/Components/Segment.h"
#include "HaldenKit/Theme/ThemeClient.h"

#include <QWidget>

class QHBoxLayout;

namespace HUI {

// The themed track both forms of the segmented control share: bgColor.inset, a thin
// borderColor.default outline, the control's height, segments 1 apart.
class SegmentedTrack
    : public QWidget
    , public ThemeClient
{
    Q_OBJECT
public:
    QList<Segment *> segments() const { return items; }
    SegmentedControlSize controlSize() const { return sizeCase; }
    bool isFullWidth() const { return stretch; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    explicit SegmentedTrack(QWidget *parent);
    void addSegment(Segment *segment);
    void setControlSize(SegmentedControlSize size);
    void setFullWidth(bool fullWidth);
    void paintEvent(QPaintEvent *event) override;

    QList<Segment *> items;

private:
    QHBoxLayout *row;
    SegmentedControlSize sizeCase = SegmentedControlSize::medium;
    bool stretch = false;
};

// The content form: shows the segments it is given, all unselected and at their own size;
// taps select nothing (the builder form is the one that selects).
class SegmentedControl : public SegmentedTrack
{
    Q_OBJECT
public:
    explicit SegmentedControl(const QList<Segment *> &segments, QWidget *parent = nullptr);

    using QWidget::size;
    SegmentedControl &size(SegmentedControlSize size);
    SegmentedControl &fullWidth(bool fullWidth = true);
};

// The untyped part of SegmentedControlBuilder<T>: marks the segments whose value is chosen,
// one Tab stop (the chosen segment), arrows move and select.
class SegmentedControlBuilderBase : public SegmentedTrack
{
    Q_OBJECT
public:
    using QWidget::size;
    SegmentedControlBuilderBase &size(SegmentedControlSize size);
    SegmentedControlBuilderBase &fullWidth(bool fullWidth = true);

protected:
    SegmentedControlBuilderBase(const QList<Segment *> &segments, QWidget *parent);
    virtual bool isChosen(const QVariant &value) const = 0;
    virtual void choose(const QVariant &value) = 0;
    void refresh();

private:
    void step(Segment *from, int delta);
};

// The form that selects: a tap (or Space, or an arrow) writes the segment's value into the
// caller's binding, also the value already chosen.
//
//     auto *mode = new HUI::SegmentedControlBuilder<QString>(appearance,
//         {new HUI::Segment(tr("System"), QStringLiteral("system")), …});
template<typename T>
class SegmentedControlBuilder : public SegmentedControlBuilderBase
{
public:
    SegmentedControlBuilder(
        Binding<T> selection, const QList<Segment *> &segments, QWidget *parent = nullptr)
        : SegmentedControlBuilderBase(segments, parent), selection(std::move(selection))
    {
        this->selection.observe(this, [this] { refresh(); });
        refresh();
    }

protected:
    bool isChosen(const QVariant &value) const override
    {
        return value.metaType() == QMetaType::fromType<T>() && value.value<T>() == selection.get();
    }
    void choose(const QVariant &value) override
    {
        if (value.metaType() == QMetaType::fromType<T>()) {
            selection.set(value.value<T>());
        }
    }

private:
    Binding<T> selection;
};

} // namespace HUI
