#pragma once

#include "HaldenKit/Components/ActionListRow.h"
#include "HaldenKit/Components/Pressable.h"

namespace HUI {

// One selectable row of an action list: label, optional leading and trailing visuals and a
// description beside or below the label. Choosing it (click, Enter, Space) runs onSelect.
// Selection is the caller's: it sets selected() and the row draws the list's indicator.
//
//     auto *row = new HUI::ActionListItem(tr("Delete"));
//     row->variant(HUI::ActionListItemVariant::danger).leadingVisual(QStringLiteral("trash"))
//         .onSelect([=] { remove(); });
//
// The keyboard's current row looks hovered. Assistive technology sees a menu item inside a
// menu and a list item elsewhere, checkable when the list has a selection variant.
class ActionListItem : public Pressable
{
    Q_OBJECT
public:
    explicit ActionListItem(const QString &label, QWidget *parent = nullptr);

    using QWidget::size;
    ActionListItem &size(ActionListItemSize size);
    ActionListItem &variant(ActionListItemVariant variant);
    ActionListItem &disabled(bool disabled = true);
    ActionListItem &active(bool active = true);
    ActionListItem &selected(std::optional<bool> selected);
    ActionListItem &onSelect(std::function<void()> action);
    ActionListItem &leadingVisual(const ActionListVisual &visual);
    ActionListItem &leadingVisual(const QString &symbolName);
    ActionListItem &trailingVisual(const ActionListVisual &visual);
    ActionListItem &trailingVisual(const QString &symbolName);
    ActionListItem &description(ActionListDescriptionVariant variant, const QString &text);
    ActionListItem &description(const QString &text);

    const ActionListRowItem &item() const { return row; }
    ActionListEnvironment environment() const;
    ActionListRowState rowState() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;

private:
    void changed();
    void updateAccessibility();

    ActionListRowItem row;
    std::function<void()> selectAction;
};

} // namespace HUI
