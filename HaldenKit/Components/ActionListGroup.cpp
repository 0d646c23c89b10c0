/*
 * Lays out an optional heading strip above a column of rows and can override the selection variant
 * for what lies below it. The override is only stored here; rows find it when they walk up through
 * ActionList::environmentFor. The strip's fill is painted by the group, while its padding comes
 * from the theme through relayout.
 */
#include "HaldenKit/Components/ActionListGroup.h"

#include "HaldenKit/Components/ActionList.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace HUI {

ActionListGroup::ActionListGroup(QWidget *heading, QWidget *parent)
    : QWidget(parent), ThemeClient(this), headingWidget(heading)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Without a heading no strip exists, and the geometry, paint and padding code each test for
    // that.
    if (headingWidget) {
        strip = new QWidget(this);
        auto *stripLayout = new QHBoxLayout(strip);
        stripLayout->addWidget(headingWidget);
        // As wide as the heading and its padding: nothing stretches the strip.
        column->addWidget(strip, 0, Qt::AlignLeft);
    }
    rows = new QVBoxLayout;
    rows->setSpacing(0);
    column->addLayout(rows);
    relayout();
}

ActionListGroup &ActionListGroup::variant(GroupVariant variant)
{
    variantCase = variant;
    // The variant affects only the strip's fill, so a repaint is enough and no row has to measure
    // again.
    update();
    return *this;
}

ActionListGroup &ActionListGroup::selectionVariant(
    std::optional<ActionListSelectionVariant> variant)
{
    selection = variant;
    ActionList::environmentChanged(this);
    return *this;
}

ActionListGroup &ActionListGroup::addItem(QWidget *item)
{
    rows->addWidget(item);
    ActionList::environmentChanged(item);
    return *this;
}

QRect ActionListGroup::headingStrip() const
{
    return strip ? strip->geometry() : QRect();
}

void ActionListGroup::paintEvent(QPaintEvent *)
{
    if (strip && variantCase == GroupVariant::filled) {
        QPainter painter(this);
        // The geometry is in the group's coordinates, and children paint after their parent, so
        // the heading lands on top of the fill.
        painter.fillRect(strip->geometry(), theme().bgColor.neutral.muted.toQColor());
    }
}

void ActionListGroup::themeChanged()
{
    relayout();
}

void ActionListGroup::relayout()
{
    if (strip) {
        const int h = int(theme().spacing().small);
        const int v = int(theme().spacing().xsmall);
        strip->layout()->setContentsMargins(h, v, h, v);
    }
}

} // namespace HUI
