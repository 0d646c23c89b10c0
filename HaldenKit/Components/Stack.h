#pragma once

#include "HaldenKit/Theme/ThemeClient.h"

#include <QLayout>
#include <QWidget>

#include <optional>
#include <vector>

namespace HUI {

enum class StackGap { none, condensed, normal, spacious };
enum class StackDirection { horizontal, vertical };
enum class StackAlign { stretch, start, center, end, baseline };
enum class StackJustify { start, center, end, spaceBetween, spaceEvenly };
enum class StackWrap { wrap, nowrap };
enum class StackPadding { none, condensed, normal, spacious };

double stackGapValue(const Theme &theme, StackGap gap);
double stackPaddingValue(const Theme &theme, StackPadding padding);

struct StackConfig
{
    StackDirection direction = StackDirection::vertical;
    StackAlign align = StackAlign::stretch;
    StackJustify justify = StackJustify::start;
    double gap = 16;
    double padding = 0;
};

// One child as the placement sees it. The lengths run along and across the stacking axis.
struct StackChild
{
    int along = 0;
    int across = 0;
    int minimumAlong = 0;
    bool growsAlong = false;
    // Dividers, growing items and wrapping text take all the room across.
    bool growsAcross = false;
    // From the top of the child; only read by a horizontal baseline stack.
    int baseline = 0;
};

// Where each child goes inside size. Justify spacers are children of their own (the gap lies
// beside them too): center and spaceEvenly put one before and one after, end one before;
// spaceBetween places like start. Across the axis a child gets min(its length, the room), or
// all of it when it grows across.
std::vector<QRect> stackPlacement(
    const StackConfig &config, const std::vector<StackChild> &children, QSize size);
// The size that shows every child at its own length.
QSize stackSizeHint(const StackConfig &config, const std::vector<StackChild> &children);

// The layout behind Stack; usable on any widget. Lengths come from the theme at the parent
// widget each time it lays out.
class StackLayout : public QLayout
{
    Q_OBJECT
public:
    explicit StackLayout(QWidget *parent = nullptr);
    ~StackLayout() override;

    void setDirection(StackDirection direction);
    void setAlign(StackAlign align);
    void setJustify(StackJustify justify);
    // none: the theme's normal gap.
    void setGap(std::optional<StackGap> gap);
    void setStackPadding(StackPadding padding);
    StackConfig config() const;

    void addItem(QLayoutItem *item) override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    int count() const override { return int(items.size()); }
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

private:
    std::vector<StackChild> describe(int acrossRoom) const;

    std::vector<QLayoutItem *> items;
    StackDirection direction = StackDirection::vertical;
    StackAlign alignment = StackAlign::stretch;
    StackJustify justification = StackJustify::start;
    std::optional<StackGap> gapCase;
    StackPadding paddingCase = StackPadding::none;
};

// Lines up its children one after another with a themed gap and padding.
//
//     auto *stack = new HUI::Stack;
//     stack->gap(HUI::StackGap::spacious).padding(HUI::StackPadding::spacious);
//     stack->addWidget(new HUI::Heading(tr("General")));
class Stack
    : public QWidget
    , public ThemeClient
{
    Q_OBJECT
public:
    explicit Stack(QWidget *parent = nullptr);

    Stack &gap(StackGap gap);
    Stack &direction(StackDirection direction);
    Stack &align(StackAlign align);
    Stack &justify(StackJustify justify);
    // Kept, but the children stay on one line.
    Stack &wrap(StackWrap wrap);
    Stack &padding(StackPadding padding);
    Stack &addWidget(QWidget *widget);

    StackWrap stackWrap() const { return wrapCase; }
    StackLayout *stackLayout() const { return layout; }

protected:
    void themeChanged() override;

private:
    StackLayout *layout;
    StackWrap wrapCase = StackWrap::nowrap;
};

// Wraps one view; grown, it takes all the room its stack offers and centres the view.
class StackItem : public QWidget
{
    Q_OBJECT
public:
    explicit StackItem(QWidget *content, QWidget *parent = nullptr);

    StackItem &grow(bool on = true);
    // Nothing to shrink: a stack item has no setting it could change.
    StackItem &shrink(bool) { return *this; }
    bool grows() const { return growing; }
    QWidget *content() const { return child; }

private:
    QWidget *child;
    bool growing = false;
};

} // namespace HUI
