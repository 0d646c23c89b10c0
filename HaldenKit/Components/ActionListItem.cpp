/*
 * Wraps the shared row drawing in a pressable widget. Setters write into one ActionListRowItem and
 * then ask for a new measure and repaint; sizing and painting hand that value, with the
 * environment found by walking up the parents, to the actionListRow functions. Arrow keys move
 * focus through the list's navigable rows, while other keys go to Pressable. Accessibility data
 * depends on the ancestors, so it is refreshed whenever the row is reparented or shown.
 */
#include "HaldenKit/Components/ActionListItem.h"

#include "HaldenKit/Components/AccessibleRole.h"
#include "HaldenKit/Components/ActionList.h"

#include <QKeyEvent>
#include <QPainter>

namespace HUI {

namespace {

const char *const menuProperty = "_hui_menu_content";

// The search includes the widget itself and climbs to the top, so a marker on any ancestor counts.
bool insideMenu(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (w->property(menuProperty).toBool()) {
            return true;
        }
    }
    return false;
}

} // namespace

ActionListItem::ActionListItem(const QString &label, QWidget *parent)
    : Pressable(
        [this] {
            // The action is read when the row is chosen, so onSelect may be set or replaced after
            // construction; the test is needed because calling an empty std::function throws.
            if (selectAction) {
                selectAction();
            }
        },
        parent)
{
    row.label = label;
    setAccessibleName(label);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    updateAccessibility();
}

ActionListItem &ActionListItem::size(ActionListItemSize size)
{
    row.size = size;
    changed();
    return *this;
}

ActionListItem &ActionListItem::variant(ActionListItemVariant variant)
{
    row.variant = variant;
    changed();
    return *this;
}

ActionListItem &ActionListItem::disabled(bool disabled)
{
    row.disabled = disabled;
    // Both flags are needed: row.disabled picks the colours, while the widget's enabled state
    // blocks input and drops the row from navigableRows.
    setEnabled(!disabled);
    changed();
    return *this;
}

ActionListItem &ActionListItem::active(bool active)
{
    row.active = active;
    changed();
    return *this;
}

ActionListItem &ActionListItem::selected(std::optional<bool> selected)
{
    row.selected = selected;
    updateAccessibility();
    changed();
    return *this;
}

ActionListItem &ActionListItem::onSelect(std::function<void()> action)
{
    selectAction = std::move(action);
    return *this;
}

ActionListItem &ActionListItem::leadingVisual(const ActionListVisual &visual)
{
    row.leadingVisual = visual;
    changed();
    return *this;
}

ActionListItem &ActionListItem::leadingVisual(const QString &symbolName)
{
    return leadingVisual(ActionListVisual::symbolNamed(symbolName));
}

ActionListItem &ActionListItem::trailingVisual(const ActionListVisual &visual)
{
    row.trailingVisual = visual;
    changed();
    return *this;
}

ActionListItem &ActionListItem::trailingVisual(const QString &symbolName)
{
    return trailingVisual(ActionListVisual::symbolNamed(symbolName));
}

ActionListItem &ActionListItem::description(
    ActionListDescriptionVariant variant, const QString &text)
{
    // Any text, even an empty one, makes the description present, which also switches the label
    // from semibold to the token's own weight.
    row.description = text;
    row.descriptionVariant = variant;
    setAccessibleDescription(text);
    changed();
    return *this;
}

ActionListItem &ActionListItem::description(const QString &text)
{
    return description(ActionListDescriptionVariant::inline_, text);
}

ActionListEnvironment ActionListItem::environment() const
{
    return ActionList::environmentFor(this);
}

ActionListRowState ActionListItem::rowState() const
{
    return {isHovered() || hasFocus(), isPressed()};
}

QSize ActionListItem::sizeHint() const
{
    return QSize(int(actionListRowWidth(theme(), row, environment())),
        int(actionListRowHeight(theme(), row)));
}

QSize ActionListItem::minimumSizeHint() const
{
    // Width may shrink to nothing because the label is elided when painted; height may not.
    return QSize(0, int(actionListRowHeight(theme(), row)));
}

void ActionListItem::changed()
{
    updateGeometry();
    update();
}

void ActionListItem::updateAccessibility()
{
    setAccessibleRole(this, insideMenu(this) ? QAccessible::MenuItem : QAccessible::ListItem);
    // In a list with a selection variant an unset selection is reported as unchecked; without one
    // the row has no checked state at all.
    setAccessibleChecked(this,
        environment().selectionVariant ? std::optional<bool>(row.selected.value_or(false))
                                       : std::nullopt);
}

void ActionListItem::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintActionListRow(painter, theme(), row, environment(), rowState(), rect());
    // Drawn after the row so its backgrounds cannot cover the ring.
    paintFocusRing(painter, rect(), theme().size().borderRadius.medium);
}

void ActionListItem::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Home || key == Qt::Key_End) {
        const QList<ActionListItem *> rows = ActionList::navigableRows(this);
        // This is -1 if the row is not among the navigable ones; Down then goes to index 0, and Up
        // is clamped to 0 as well.
        const qsizetype at = rows.indexOf(this);
        qsizetype next = at;
        if (key == Qt::Key_Home) {
            next = 0;
        } else if (key == Qt::Key_End) {
            next = rows.size() - 1;
        } else if (key == Qt::Key_Up) {
            next = std::max<qsizetype>(0, at - 1);
        } else {
            // Movement stops at the ends instead of wrapping: on the last of 3 rows, min(2, 3)
            // keeps index 2.
            next = std::min(rows.size() - 1, at + 1);
        }
        // Guards the empty list, where Home gives 0 and End gives -1.
        if (next >= 0 && next < rows.size()) {
            rows[next]->setFocus(Qt::TabFocusReason);
        }
        // Accepted even when focus stays put, so a parent such as a scroll area does not also act
        // on the key.
        event->accept();
        return;
    }
    Pressable::keyPressEvent(event);
}

bool ActionListItem::event(QEvent *event)
{
    // A row is often built without a parent and added later, so the role and checked state set in
    // the constructor may no longer fit.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) {
        updateAccessibility();
    }
    return Pressable::event(event);
}

} // namespace HUI
