/*
 * Stacks rows, groups and dividers vertically and holds the settings they share. The settings are
 * pulled, not pushed: a child calls environmentFor, which climbs its parents to the nearest list
 * and folds in the selection variant of a group on the way. A setter therefore only stores its
 * value and calls environmentChanged, which makes the subtree measure and repaint itself. Keyboard
 * movement uses the same parent walk to find the list, then gathers its rows in screen order.
 */
#include "HaldenKit/Components/ActionList.h"

#include "HaldenKit/Components/ActionListGroup.h"
#include "HaldenKit/Components/ActionListItem.h"

#include <QVBoxLayout>

#include <algorithm>

namespace HUI {

ActionList::ActionList(QWidget *parent)
    : QWidget(parent), ThemeClient(this), stack(new QVBoxLayout(this))
{
    stack->setSpacing(0);
    stack->setSizeConstraint(QLayout::SetMinimumSize);
    relayout();
}

ActionList &ActionList::variant(ActionListVariant variant)
{
    environment.variant = variant;
    relayout();
    environmentChanged(this);
    return *this;
}

ActionList &ActionList::selectionVariant(std::optional<ActionListSelectionVariant> variant)
{
    environment.selectionVariant = variant;
    environmentChanged(this);
    return *this;
}

ActionList &ActionList::showDividers(bool show)
{
    environment.showDividers = show;
    environmentChanged(this);
    return *this;
}

ActionList &ActionList::addItem(QWidget *item)
{
    // The layout reparents the item first; only then can the item's parent walk reach this list,
    // so the refresh must follow.
    stack->addWidget(item);
    environmentChanged(item);
    return *this;
}

ActionListEnvironment ActionList::environmentFor(const QWidget *widget)
{
    // The outer optional records whether a group has answered; the first one met is the nearest,
    // so groups further out cannot replace it.
    std::optional<std::optional<ActionListSelectionVariant>> groupSelection;
    // Starts at the parent, so a group asking for its own environment does not see its own
    // selection variant.
    for (const QWidget *w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto *group = qobject_cast<const ActionListGroup *>(w)) {
            if (!groupSelection && group->ownSelectionVariant()) {
                groupSelection = group->ownSelectionVariant();
            }
        } else if (auto *list = qobject_cast<const ActionList *>(w)) {
            // A copy, so the group's override never leaks into the list's settings.
            ActionListEnvironment env = list->environment;
            if (groupSelection) {
                env.selectionVariant = *groupSelection;
            }
            return env;
        }
    }
    ActionListEnvironment outside;
    if (groupSelection) {
        outside.selectionVariant = *groupSelection;
    }
    return outside;
}

QList<ActionListItem *> ActionList::navigableRows(const QWidget *widget)
{
    const QWidget *root = widget;
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (qobject_cast<const ActionList *>(w)) {
            root = w;
            break;
        }
    }
    QList<ActionListItem *> rows;
    if (!root) {
        return rows;
    }
    for (ActionListItem *row : root->findChildren<ActionListItem *>()) {
        // Visibility is judged relative to the window, so rows still count before the window
        // itself is shown.
        if (row->isEnabled() && row->isVisibleTo(root->window())) {
            rows << row;
        }
    }
    // findChildren walks depth-first in creation order; the screen order is what counts.
    std::stable_sort(rows.begin(), rows.end(), [root](ActionListItem *a, ActionListItem *b) {
        // Rows in groups have different parents, so their own y values are not comparable; window
        // coordinates are.
        return a->mapTo(root->window(), QPoint()).y() < b->mapTo(root->window(), QPoint()).y();
    });
    return rows;
}

void ActionList::environmentChanged(QWidget *root)
{
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    // findChildren leaves out the root, which may itself be a row that needs the refresh.
    widgets.prepend(root);
    for (QWidget *w : widgets) {
        w->updateGeometry();
        w->update();
    }
}

void ActionList::themeChanged()
{
    relayout();
}

void ActionList::relayout()
{
    const int padding
        = environment.variant == ActionListVariant::inset ? int(theme().spacing().small) : 0;
    stack->setContentsMargins(0, padding, 0, padding);
}

} // namespace HUI
