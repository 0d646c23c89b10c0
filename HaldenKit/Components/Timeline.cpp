/*
 * Draws a vertical run of events, each with a badge on a line beside its content, and breaks
 * between them. timelineItemGeometry() turns the theme and the condensed flag into measurements,
 * which an item's layout, badge and painting share, so they stay in step. Timeline has no QLayout:
 * place() both measures and positions the entries, and runs again on a resize or when an entry
 * asks for a new layout. A break reports a negative margin that place() adds, which pulls the next
 * entry up over it.
 */
#include "HaldenKit/Components/Timeline.h"

#include "HaldenKit/Components/Icon.h"
#include "HaldenKit/Components/StatusStyle.h"
#include "HaldenKit/Components/Surface.h"
#include "HaldenKit/Components/Text.h"

#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace HUI {

// default_ leaves the switch and takes the badge's own component colour, as would a value outside
// the enum.
Color timelineBadgeBackground(TimelineVariant variant, const Theme &theme)
{
    switch (variant) {
    case TimelineVariant::default_:
        break;
    case TimelineVariant::success:
        return theme.bgColor.success.muted;
    case TimelineVariant::danger:
        return theme.bgColor.danger.muted;
    case TimelineVariant::attention:
        return theme.bgColor.attention.muted;
    case TimelineVariant::accent:
        return theme.bgColor.accent.muted;
    }
    return theme.components.timelineBadge.bgColor;
}

Color timelineBadgeForeground(TimelineVariant variant, const Theme &theme)
{
    switch (variant) {
    case TimelineVariant::default_:
        break;
    case TimelineVariant::success:
        return theme.fgColor.success;
    case TimelineVariant::danger:
        return theme.fgColor.danger;
    case TimelineVariant::attention:
        return theme.fgColor.attention;
    case TimelineVariant::accent:
        return theme.fgColor.accent;
    }
    return theme.fgColor.muted;
}

// The values are matched to the struct's fields by position and all are doubles, so a swapped pair
// would still compile. Keep this order equal to the declaration.
TimelineItemGeometry timelineItemGeometry(bool condensed, const Theme &theme)
{
    const SpacingTokens &spacing = theme.spacing();
    const SizeTokens &size = theme.size();
    return {spacing.xlarge + spacing.xsmall,
        condensed ? size.control.xsmall.size : size.control.medium.size,
        spacing.medium - size.borderWidth.thin, condensed ? spacing.xsmall : 0, spacing.xxsmall,
        condensed ? 0 : spacing.medium, spacing.medium, size.borderWidth.thick,
        size.borderWidth.thick,
        condensed ? theme.typography().bodySmall().size : theme.typography().bodyMedium().size};
}

TimelineItem::TimelineItem(QWidget *content, QWidget *badge, QWidget *parent)
    : QWidget(parent), ThemeClient(this), customBadge(badge), column(new QVBoxLayout(this))
{
    column->setSpacing(0);
    column->addWidget(content);
    // Takes up spare height, so short content stays at the top beside its badge.
    column->addStretch();
    if (customBadge) {
        // The badge is a child but not in the layout; relayout() positions it by hand.
        customBadge->setParent(this);
    }
    relayout();
}

TimelineItem::TimelineItem(const QString &message, QWidget *parent)
    : TimelineItem(new Text(message), nullptr, parent)
{
    // The content was the first widget added to the column, and it was created as a Text just
    // above, so the cast holds.
    text = static_cast<Text *>(column->itemAt(0)->widget());
    text->multiline();
    // The delegated constructor ran relayout() while text was still null, so the font and colour
    // are applied only by this second run.
    relayout();
}

TimelineItem &TimelineItem::condensed(bool value)
{
    // Changes sizes and margins, so it needs a full relayout; variant() and icon() change only the
    // painting and just repaint.
    isCondensed = value;
    relayout();
    return *this;
}

TimelineItem &TimelineItem::variant(TimelineVariant variant)
{
    variantCase = variant;
    update();
    return *this;
}

TimelineItem &TimelineItem::icon(const QString &symbolName)
{
    iconName = symbolName;
    update();
    return *this;
}

// Centres the badge in its column. With a leftMargin of 16, an area of 40 and a badge of 32, left
// is 16 + 4 = 20.
QRectF TimelineItem::badgeRect() const
{
    const TimelineItemGeometry g = geometry_();
    const double left = g.leftMargin + (g.badgeAreaWidth - g.badgeSize) / 2;
    return {left, g.verticalPadding + g.condensedMargin, g.badgeSize, g.badgeSize};
}

QRectF TimelineItem::lineRect() const
{
    const TimelineItemGeometry g = geometry_();
    // The line element (offset plus line) is centred in the column like the badge.
    const double element = g.badgeLeftOffset + g.lineWidth;
    const double left = g.leftMargin + (g.badgeAreaWidth - element) / 2 + g.badgeLeftOffset;
    // A condensed item has no vertical padding, so its line fills the whole height and meets the
    // line of a condensed neighbour.
    return {left, g.verticalPadding, g.lineWidth, height() - 2 * g.verticalPadding};
}

void TimelineItem::relayout()
{
    const TimelineItemGeometry g = geometry_();
    column->setContentsMargins(int(g.leftMargin + g.badgeAreaWidth),
        int(g.verticalPadding + g.contentTopPadding), 0, int(g.verticalPadding));
    // Only content given as a string is restyled; a widget from the caller keeps its own look.
    if (text) {
        text->font(theme().typography().bodyMedium().font()).foregroundColor(theme().fgColor.muted);
    }
    if (customBadge) {
        customBadge->setGeometry(badgeRect().toAlignedRect());
    }
    // Keeps short content from cutting off the badge. With a padding of 16, no condensed margin
    // and a badge of 32, the item is at least 64 high, and Timeline::place() respects that
    // minimum.
    const int badgeColumn
        = int(std::ceil(g.verticalPadding * 2 + g.condensedMargin * 2 + g.badgeSize));
    setMinimumHeight(badgeColumn);
    updateGeometry();
    update();
}

void TimelineItem::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme &current = theme();
    const TimelineItemGeometry g = geometry_();
    // The line goes first so that the badge covers it, and the badge's ring in the default
    // background colour parts the two.
    painter.fillRect(lineRect(), current.borderColor.muted.toQColor());
    // A child widget is painted after its parent, so a custom badge lands over the line by itself.
    // Variant and icon have no effect then.
    if (customBadge) {
        return;
    }
    const QRectF badge = badgeRect();
    Surface {timelineBadgeBackground(variantCase, current), current.bgColor.default_, g.ringWidth,
        0, true}
        .paint(painter, badge);
    if (iconName) {
        const double box = statusSymbolBox(g.iconSize);
        paintSymbol(painter,
            QRectF(badge.center().x() - box / 2, badge.center().y() - box / 2, box, box), *iconName,
            g.iconSize, timelineBadgeForeground(variantCase, current).toQColor());
    }
}

TimelineBreak::TimelineBreak(QWidget *parent) : QWidget(parent), ThemeClient(this)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

double TimelineBreak::breakHeight() const
{
    return theme().spacing().large;
}

double TimelineBreak::negativeBottomMargin() const
{
    // Negative on purpose: Timeline::place() adds it to the running position.
    return -theme().spacing().medium;
}

QSize TimelineBreak::sizeHint() const
{
    return {0, int(breakHeight())};
}

void TimelineBreak::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const Theme &current = theme();
    const double rule = current.size().borderWidth.thicker;
    const double left = current.spacing().medium;
    // Centred vertically: a height of 20 and a rule of 4 put the top at 8.
    const QRectF area(left, (height() - rule) / 2, width() - left, rule);
    // Painted under the border colour, so a translucent border blends with the background and not
    // with whatever lies behind the break.
    painter.fillRect(area, current.bgColor.default_.toQColor());
    painter.fillRect(area, current.borderColor.default_.toQColor());
}

Timeline::Timeline(const QList<QWidget *> &children, QWidget *parent)
    : QWidget(parent), ThemeClient(this), entries(children)
{
    for (QWidget *entry : entries) {
        // Reparenting in list order also stacks later entries above earlier ones, which matters
        // where an item overlaps a break.
        entry->setParent(this);
    }
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

Timeline &Timeline::clipSidebar(bool value)
{
    clip = value;
    for (QWidget *entry : entries) {
        if (auto *item = qobject_cast<TimelineItem *>(entry)) {
            item->setClipSidebar(value);
        }
    }
    return *this;
}

// Returns the total height and moves the entries only when apply is true, so hints and real layout
// cannot differ. For an item of 64, a break of 20 with a margin of -16 and another item of 64, the
// tops are 0, 64 and 68, and the total is 132.
int Timeline::place(int width, bool apply) const
{
    int y = 0;
    for (QWidget *entry : entries) {
        const int height = entry->hasHeightForWidth() ? entry->heightForWidth(width)
                                                      : entry->sizeHint().height();
        // setGeometry would clamp to the widget's own bounds; count what it will get.
        const int h = std::clamp(std::max(height, entry->minimumSizeHint().height()),
            entry->minimumHeight(), entry->maximumHeight());
        if (apply) {
            entry->setGeometry(0, y, width, h);
        }
        y += h;
        if (auto *rule = qobject_cast<TimelineBreak *>(entry)) {
            y += int(rule->negativeBottomMargin());
        }
    }
    // A break shorter than the margin it gives back could leave y below zero.
    return std::max(0, y);
}

QSize Timeline::sizeHint() const
{
    int width = 0;
    for (QWidget *entry : entries) {
        width = std::max(width, entry->sizeHint().width());
    }
    // The height belongs to this preferred width; at least 1 is passed so that no entry is asked
    // for its height at width 0.
    return {width, place(std::max(width, 1), false)};
}

int Timeline::heightForWidth(int width) const
{
    return place(width, false);
}

void Timeline::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place(width(), true);
}

bool Timeline::event(QEvent *event)
{
    // Qt posts this when a child calls updateGeometry(), as TimelineItem::relayout() does. Without
    // it, an item that changes height would leave those below it in their old places until the
    // next resize.
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        place(width(), true);
    }
    return QWidget::event(event);
}

} // namespace HUI
