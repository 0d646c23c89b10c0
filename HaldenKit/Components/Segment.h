#pragma once

#include "HaldenKit/Components/AccessibleControl.h"
#include "HaldenKit/Components/Pressable.h"

#include <QVariant>

#include <functional>
#include <optional>

namespace HUI {

class CounterLabel;
class InstantTooltip;

enum class SegmentedControlSize { small, medium };

double segmentedControlContainerRadius(const Theme &theme);
double segmentedControlSegmentRadius(const Theme &theme, double gap);
double segmentedControlHeight(const Theme &theme, SegmentedControlSize size);

// Padding around a segment's content row, by kind and state.
struct SegmentMetrics
{
    double inset, contentPadding, iconOnlySquare;
    QMarginsF padding;
    QSizeF iconOnlyContent;
};
SegmentMetrics segmentMetrics(
    const Theme &theme, SegmentedControlSize size, bool isSelected, bool isIconOnly);

// One segment: a label, an optional leading symbol, an optional count and help text shown at
// once below it while the pointer rests on it. The selected look (bgColor.muted fill, thin
// borderColor.default outline, semibold label) and the action come from the control that
// holds it.
class Segment
    : public Pressable
    , public AccessibleControl
{
    Q_OBJECT
public:
    template<typename T>
    Segment(const QString &label, T value, QWidget *parent = nullptr)
        : Segment(label, QVariant::fromValue(std::move(value)), parent, 0)
    {
    }

    Segment &leadingVisual(const QString &symbolName);
    Segment &count(int count);
    Segment &help(const QString &text);

    // Set by the holding control.
    void setSelected(bool selected);
    void setSegmentedControlSize(SegmentedControlSize size);
    void setOnSelect(std::function<void(const QVariant &)> action);

    QVariant value() const { return segmentValue; }
    QString label() const { return labelText; }
    bool isSelected() const { return selected; }
    bool isIconOnly() const;
    std::optional<QString> helpText() const { return helpString; }
    InstantTooltip *tooltip() const { return tip; }
    QFont textFont() const;
    Color iconColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    QAccessible::Role accessibleRole() const override;
    QAccessible::State accessibleState() const override;

signals:
    void stepRequested(int delta);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void refreshStyle() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    Segment(const QString &label, QVariant value, QWidget *parent, int);
    QSizeF contentSize() const;
    void relayout();

    QString labelText;
    QVariant segmentValue;
    std::optional<QString> leadingSymbol;
    CounterLabel *counter = nullptr;
    std::optional<QString> helpString;
    InstantTooltip *tip = nullptr;
    bool selected = false;
    SegmentedControlSize sizeCase = SegmentedControlSize::medium;
    std::function<void(const QVariant &)> onSelect;
};

} // namespace HUI
