/*
 * Lays widgets out in a line by turning each layout item into a StackChild and then doing the
 * arithmetic on plain integers. StackLayout::describe() measures the items, config() resolves the
 * theme's lengths, and the free functions stackPlacement() and stackSizeHint() work from those two
 * results without touching a widget. Both build their slots with sequence(), so the size asked for
 * and the positions given count the same gaps. Stack forwards its chained settings to the layout,
 * and StackItem changes its size policy so that describe() sees it as growing.
 */
#include "HaldenKit/Components/Stack.h"

#include "HaldenKit/Components/Text.h"
#include "HaldenKit/Theme/ThemeEnvironment.h"

#include <QFontMetricsF>
#include <QVBoxLayout>

#include <cmath>

namespace HUI {

namespace {

// Real entries in the order list are child indices from 0 up, so -1 cannot clash with one.
constexpr int spacer = -1;

// Lists the slots along the axis: for two children, center gives -1, 0, 1, -1, end gives -1, 0, 1
// and start gives 0, 1. No spacer goes between children, for spaceEvenly either.
std::vector<int> sequence(StackJustify justify, int count)
{
    std::vector<int> order;
    if (justify == StackJustify::center || justify == StackJustify::spaceEvenly
        || justify == StackJustify::end) {
        order.push_back(spacer);
    }
    for (int i = 0; i < count; ++i) {
        order.push_back(i);
    }
    if (justify == StackJustify::center || justify == StackJustify::spaceEvenly) {
        order.push_back(spacer);
    }
    return order;
}

// Theme lengths are doubles but geometry is whole pixels: a negative length becomes 0 and halves
// round up, so 7.5 gives 8.
int rounded(double length)
{
    return int(std::lround(qMax(0.0, length)));
}

} // namespace

double stackGapValue(const Theme &theme, StackGap gap)
{
    const auto &tokens = theme.size().stack.gap;
    switch (gap) {
    case StackGap::none:
        return 0;
    case StackGap::condensed:
        return tokens.condensed;
    case StackGap::normal:
        return tokens.normal;
    case StackGap::spacious:
        return tokens.spacious;
    }
    return tokens.normal;
}

double stackPaddingValue(const Theme &theme, StackPadding padding)
{
    const auto &tokens = theme.size().stack.padding;
    switch (padding) {
    case StackPadding::none:
        return 0;
    case StackPadding::condensed:
        return tokens.condensed;
    case StackPadding::normal:
        return tokens.normal;
    case StackPadding::spacious:
        return tokens.spacious;
    }
    return 0;
}

std::vector<QRect> stackPlacement(
    const StackConfig &config, const std::vector<StackChild> &children, QSize size)
{
    const bool vertical = config.direction == StackDirection::vertical;
    const int pad = rounded(config.padding);
    const int gap = rounded(config.gap);
    const std::vector<int> order = sequence(config.justify, int(children.size()));
    // Gaps are counted per slot, spacers included. Two children centred in a length of 400 with
    // padding 16 and gap 8 make four slots and three gaps, leaving 400 - 32 - 24 = 344. If each
    // child is 100 long, both spacers get 72 and the first child starts at 16 + 72 + 8 = 96.
    const int alongRoom = (vertical ? size.height() : size.width()) - 2 * pad
        - gap * qMax(0, int(order.size()) - 1);
    const int acrossRoom = qMax(0, (vertical ? size.width() : size.height()) - 2 * pad);

    std::vector<int> lengths(order.size(), 0);
    int used = 0;
    int growers = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        if (order[i] == spacer) {
            ++growers;
            continue;
        }
        const StackChild &child = children[size_t(order[i])];
        lengths[i] = child.along;
        used += child.along;
        growers += child.growsAlong ? 1 : 0;
    }
    // alongRoom is not clamped, so a rectangle smaller than its padding and gaps just shows up
    // here as a larger shortage.
    int free = alongRoom - used;
    if (free > 0 && growers > 0) {
        // Growers share the free length equally; the first ones take the odd pixels.
        int share = free / growers;
        int extra = free % growers;
        for (size_t i = 0; i < order.size(); ++i) {
            if (order[i] == spacer || children[size_t(order[i])].growsAlong) {
                // The share comes on top of a child's own length, so growers do not end up equal:
                // 50 and 100 with 41 free become 71 and 120. A spacer starts from 0.
                lengths[i] += share + (extra-- > 0 ? 1 : 0);
            }
        }
    } else if (free < 0) {
        // Slack is the total that children can lose before reaching their minimums. The inner qMin
        // makes a child whose minimum exceeds its length count as 0 instead of negative.
        int slack = 0;
        for (size_t i = 0; i < order.size(); ++i) {
            if (order[i] != spacer) {
                slack += lengths[i] - qMin(lengths[i], children[size_t(order[i])].minimumAlong);
            }
        }
        // Children are not cut below their minimums; a shortage beyond the slack stays, and the
        // last ones run past the padding.
        const int deficit = qMin(-free, slack);
        int taken = 0;
        // The slack test also keeps the division below from dividing by zero.
        for (size_t i = 0; i < order.size() && slack > 0; ++i) {
            if (order[i] == spacer) {
                continue;
            }
            const int give = lengths[i] - qMin(lengths[i], children[size_t(order[i])].minimumAlong);
            // Each child loses in proportion to what it can give. Rounding could take too much, so
            // the running total caps it: a deficit of 10 over gives of 30 and 10 rounds to 8 and
            // 3, and the second is held to 2.
            const int cut = int(std::lround(double(deficit) * give / slack));
            const int applied = qMin(cut, deficit - taken);
            lengths[i] -= applied;
            taken += applied;
        }
    }

    int topBaseline = 0;
    // The deepest baseline sets the common line, and each child is moved down by the difference:
    // baselines of 20 and 12 give offsets of 0 and 8.
    if (!vertical && config.align == StackAlign::baseline) {
        for (const StackChild &child : children) {
            topBaseline = qMax(topBaseline, child.baseline);
        }
    }

    // Indexed like children, not like order, so callers can walk it in step with the list they
    // passed in.
    std::vector<QRect> placed(children.size());
    int cursor = pad;
    for (size_t i = 0; i < order.size(); ++i) {
        if (order[i] != spacer) {
            const StackChild &child = children[size_t(order[i])];
            // Alignment never widens a child: stretch places it like start, and just growsAcross
            // makes it fill the room.
            const int across = child.growsAcross ? acrossRoom : qMin(child.across, acrossRoom);
            int offset = 0;
            switch (config.align) {
            case StackAlign::stretch:
            case StackAlign::start:
                break;
            case StackAlign::center:
                offset = (acrossRoom - across) / 2;
                break;
            case StackAlign::end:
                offset = acrossRoom - across;
                break;
            case StackAlign::baseline:
                offset = vertical ? 0 : topBaseline - child.baseline;
                break;
            }
            placed[size_t(order[i])] = vertical ? QRect(pad + offset, cursor, across, lengths[i])
                                                : QRect(cursor, pad + offset, lengths[i], across);
        }
        // Spacers advance the cursor too, by their length plus a gap, which is why alongRoom
        // subtracted a gap for them.
        cursor += lengths[i] + gap;
    }
    return placed;
}

QSize stackSizeHint(const StackConfig &config, const std::vector<StackChild> &children)
{
    const bool vertical = config.direction == StackDirection::vertical;
    const int pad = rounded(config.padding);
    const int gap = rounded(config.gap);
    const std::vector<int> order = sequence(config.justify, int(children.size()));
    // Spacers add no length of their own but bring their gaps: two centred children with a gap of
    // 8 need 24 for gaps, against 8 at start.
    int along = gap * qMax(0, int(order.size()) - 1);
    int across = 0;
    int above = 0;
    int below = 0;
    for (const StackChild &child : children) {
        along += child.along;
        across = qMax(across, child.across);
        above = qMax(above, child.baseline);
        below = qMax(below, child.across - child.baseline);
    }
    if (!vertical && config.align == StackAlign::baseline) {
        // Aligned baselines can need more room than the tallest child. Heights of 30 and 24 with
        // baselines at 20 and 6 give 20 above and 18 below, so 38.
        across = qMax(across, above + below);
    }
    along += 2 * pad;
    across += 2 * pad;
    return vertical ? QSize(across, along) : QSize(along, across);
}

StackLayout::StackLayout(QWidget *parent) : QLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items, so whatever was not handed out by takeAt() is deleted here.
StackLayout::~StackLayout()
{
    for (QLayoutItem *item : items) {
        delete item;
    }
}

void StackLayout::setDirection(StackDirection value)
{
    direction = value;
    invalidate();
}

void StackLayout::setAlign(StackAlign value)
{
    alignment = value;
    invalidate();
}

void StackLayout::setJustify(StackJustify value)
{
    justification = value;
    invalidate();
}

void StackLayout::setGap(std::optional<StackGap> value)
{
    gapCase = value;
    invalidate();
}

void StackLayout::setStackPadding(StackPadding value)
{
    paddingCase = value;
    invalidate();
}

// Reads the theme on each call and keeps no copy, so a theme change needs no more than an
// invalidated layout.
StackConfig StackLayout::config() const
{
    const Theme &theme = themeFor(parentWidget());
    return {direction, alignment, justification,
        gapCase ? stackGapValue(theme, *gapCase) : theme.size().stack.gap.normal,
        stackPaddingValue(theme, paddingCase)};
}

void StackLayout::addItem(QLayoutItem *item)
{
    items.push_back(item);
    invalidate();
}

QLayoutItem *StackLayout::itemAt(int index) const
{
    // Qt walks a layout by asking for rising indices until it gets null, so an index past the end
    // must not be an error.
    return index >= 0 && index < count() ? items[size_t(index)] : nullptr;
}

// Ownership of the item passes to the caller, so it leaves the list undeleted.
QLayoutItem *StackLayout::takeAt(int index)
{
    if (index < 0 || index >= count()) {
        return nullptr;
    }
    QLayoutItem *item = items[size_t(index)];
    items.erase(items.begin() + index);
    invalidate();
    return item;
}

// Measures the non-empty items in list order. A negative acrossRoom means the width is unknown,
// and wrapping items then report their plain hint height.
std::vector<StackChild> StackLayout::describe(int acrossRoom) const
{
    const bool vertical = direction == StackDirection::vertical;
    std::vector<StackChild> children;
    for (QLayoutItem *item : items) {
        // setGeometry() skips empty items, such as hidden widgets, by the same test; the two must
        // agree or rectangles go to the wrong items.
        if (item->isEmpty()) {
            continue;
        }
        const QSize hint = item->sizeHint();
        const QSize minimum = item->minimumSize();
        const Qt::Orientations grows = item->expandingDirections();
        StackChild child;
        child.growsAlong = grows & (vertical ? Qt::Vertical : Qt::Horizontal);
        child.growsAcross = (grows & (vertical ? Qt::Horizontal : Qt::Vertical))
            || (vertical && item->hasHeightForWidth());
        child.across = vertical ? hint.width() : hint.height();
        child.along = vertical ? hint.height() : hint.width();
        child.minimumAlong = vertical ? minimum.height() : minimum.width();
        if (vertical && item->hasHeightForWidth() && acrossRoom >= 0) {
            child.along = item->heightForWidth(acrossRoom);
            // The height at this width is also the minimum, so a shortage is taken from other
            // children instead of cutting wrapped lines.
            child.minimumAlong = child.along;
        }
        // A child that is not a Text sits with its bottom edge on the baseline.
        child.baseline = hint.height();
        if (auto *text = qobject_cast<Text *>(item->widget())) {
            const QFontMetricsF metrics(text->resolvedFont());
            // Treats the line as centred in the hint: a height of 24 with a font 16 high and an
            // ascent of 12 puts the baseline at 4 + 12 = 16.
            child.baseline = int(
                std::lround(qMax(0.0, (hint.height() - metrics.height()) / 2) + metrics.ascent()));
        }
        children.push_back(child);
    }
    return children;
}

QSize StackLayout::sizeHint() const
{
    return stackSizeHint(config(), describe(-1));
}

QSize StackLayout::minimumSize() const
{
    const StackConfig c = config();
    const bool vertical = direction == StackDirection::vertical;
    std::vector<StackChild> children = describe(-1);
    for (StackChild &child : children) {
        // Reuses the hint's arithmetic with minimum lengths, so padding and gaps stay in the
        // result.
        child.along = child.minimumAlong;
    }
    QSize size = stackSizeHint(c, children);
    // Across the axis a child is cut to the room, so the stack needs none of its own.
    return vertical ? QSize(0, size.height()) : QSize(size.width(), 0);
}

void StackLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    const StackConfig c = config();
    const bool vertical = direction == StackDirection::vertical;
    // Must equal the room stackPlacement() works out, since heights are measured for this width
    // before the children are placed.
    const int acrossRoom = (vertical ? rect.width() : rect.height()) - 2 * rounded(c.padding);
    const std::vector<QRect> placed = stackPlacement(c, describe(acrossRoom), rect.size());
    size_t next = 0;
    for (QLayoutItem *item : items) {
        if (item->isEmpty()) {
            continue;
        }
        // Placements start at 0, 0, while the rectangle may begin elsewhere in the parent.
        item->setGeometry(placed[next++].translated(rect.topLeft()));
    }
}

Qt::Orientations StackLayout::expandingDirections() const
{
    Qt::Orientations grows;
    for (QLayoutItem *item : items) {
        grows |= item->expandingDirections();
    }
    if (justification == StackJustify::center || justification == StackJustify::spaceEvenly
        || justification == StackJustify::end) {
        // Spacers can push children only if the layout is given spare length, so it asks to expand
        // along its axis.
        grows |= direction == StackDirection::vertical ? Qt::Vertical : Qt::Horizontal;
    }
    return grows;
}

bool StackLayout::hasHeightForWidth() const
{
    // In a horizontal stack a child's width depends on its siblings, and describe() does not ask
    // for wrapped heights there.
    if (direction != StackDirection::vertical) {
        return false;
    }
    for (QLayoutItem *item : items) {
        if (!item->isEmpty() && item->hasHeightForWidth()) {
            return true;
        }
    }
    return false;
}

int StackLayout::heightForWidth(int width) const
{
    const StackConfig c = config();
    // Takes the side padding off before measuring: at a width of 300 with padding 16, text wraps
    // at 268. stackSizeHint() adds the padding above and below.
    return stackSizeHint(c, describe(width - 2 * rounded(c.padding))).height();
}

// Passing this as the parent installs the layout on the widget, which then owns it.
Stack::Stack(QWidget *parent) : QWidget(parent), ThemeClient(this), layout(new StackLayout(this))
{
}

Stack &Stack::gap(StackGap gap)
{
    layout->setGap(gap);
    return *this;
}

Stack &Stack::direction(StackDirection direction)
{
    layout->setDirection(direction);
    return *this;
}

Stack &Stack::align(StackAlign align)
{
    layout->setAlign(align);
    return *this;
}

Stack &Stack::justify(StackJustify justify)
{
    layout->setJustify(justify);
    return *this;
}

Stack &Stack::wrap(StackWrap wrap)
{
    wrapCase = wrap;
    return *this;
}

Stack &Stack::padding(StackPadding padding)
{
    layout->setStackPadding(padding);
    return *this;
}

Stack &Stack::addWidget(QWidget *widget)
{
    layout->addWidget(widget);
    return *this;
}

void Stack::themeChanged()
{
    // Gap and padding may have new lengths, so sizes cached by the parent layouts must be dropped.
    layout->invalidate();
}

StackItem::StackItem(QWidget *content, QWidget *parent) : QWidget(parent), child(content)
{
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(content);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

// Expanding both ways makes a StackLayout hand over the spare length and the full room across. The
// centre alignment then keeps the view at its own size; clearing it lets the view fill the item
// again.
StackItem &StackItem::grow(bool on)
{
    growing = on;
    // The cast relies on the constructor having installed a QVBoxLayout; a different layout there
    // would break it.
    auto *box = static_cast<QVBoxLayout *>(layout());
    box->setAlignment(content(), on ? Qt::AlignCenter : Qt::Alignment());
    setSizePolicy(on ? QSizePolicy::Expanding : QSizePolicy::Preferred,
        on ? QSizePolicy::Expanding : QSizePolicy::Preferred);
    updateGeometry();
    return *this;
}

} // namespace HUI
