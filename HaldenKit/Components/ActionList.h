#pragma once

#include "HaldenKit/Components/ActionListRow.h"
#include "HaldenKit/Theme/ThemeClient.h"

#include <QWidget>

class QVBoxLayout;

namespace HUI {

class ActionListDivider;
class ActionListGroup;
class ActionListGroupHeading;
class ActionListItem;

// The vertical stack of action-list rows, groups and dividers. It draws nothing of its own;
// an inset list adds 12 px above and below. Its variant, selection variant and dividers flag
// reach the rows inside it (a group may rewrite the selection variant for its own rows).
//
//     auto *list = new HUI::ActionList;
//     list->selectionVariant(HUI::ActionListSelectionVariant::single);
//     list->addItem(new HUI::ActionListItem(tr("Copy")));
//
// Arrows, Home and End move between the enabled rows; Enter and Space choose.
class ActionList
    : public QWidget
    , public ThemeClient
{
    Q_OBJECT
public:
    using Group = ActionListGroup;
    using GroupHeading = ActionListGroupHeading;
    using Divider = ActionListDivider;

    explicit ActionList(QWidget *parent = nullptr);

    ActionList &variant(ActionListVariant variant);
    ActionList &selectionVariant(std::optional<ActionListSelectionVariant> variant);
    ActionList &showDividers(bool show);
    // Adds a row, group, divider or any widget at the end (owned by the list).
    ActionList &addItem(QWidget *item);

    ActionListEnvironment ownEnvironment() const { return environment; }
    // What a row, group or divider at widget reads: the nearest list above it, with the
    // selection variant of the nearest group in between that sets one.
    static ActionListEnvironment environmentFor(const QWidget *widget);
    // The enabled, visible rows inside the nearest list above widget (or widget itself), in order.
    static QList<ActionListItem *> navigableRows(const QWidget *widget);
    // Tells the rows below that the environment changed.
    static void environmentChanged(QWidget *root);

protected:
    void themeChanged() override;

private:
    void relayout();

    ActionListEnvironment environment;
    QVBoxLayout *stack;
};

} // namespace HUI
