#pragma once

#include "HaldenKit/Components/AccessibleControl.h"
#include "HaldenKit/Components/Pressable.h"

#include <QString>

#include <optional>

class QVBoxLayout;

namespace HUI {

class ExpansionAnimator;
class NavList;

enum class NavListItemState { default_, selected, active };

// Everything a navigation row shows; the row widget and list delegates paint from it.
struct NavListItemLook
{
    QString label;
    std::optional<QString> leadingIcon;
    std::optional<QString> trailingText;
    std::optional<QString> trailingIcon;
    int depth = 0;
    NavListItemState state = NavListItemState::default_;
    bool hovered = false;
    bool pressed = false;
    bool hasSubNav = false;
    // 0 collapsed (chevron to the right) … 1 expanded (chevron down).
    double expansion = 0;
    bool focusRing = false;
};

// Where a row's parts go in a row rectangle as wide as the list and 32 high.
struct NavListItemGeometry
{
    QRectF bar; // the accent bar (drawn only when selected or active)
    QRectF background;
    QRectF leading; // empty without a leading icon
    QRectF label;
    QRectF trailing; // empty without a trailing visual
    QRectF chevron; // empty without a sub-navigation
};
NavListItemGeometry navListItemGeometry(
    const Theme &theme, const NavListItemLook &look, const QRectF &row);
// Selected and active rows keep the pressed fill whatever the pointer does.
Color navListItemBackground(const Theme &theme, NavListItemState state, bool pressed, bool hovered);
QFont navListItemFont(const Theme &theme, NavListItemState state);
void paintNavListItem(
    QPainter &painter, const Theme &theme, const NavListItemLook &look, const QRectF &row);
// The row height: size.control.medium.size.
double navListItemHeight(const Theme &theme);

// One row of a NavList: label, optional icons and trailing text, indentation by depth, and an
// optional sub-navigation that a click (or Right/Left) unfolds under it. The item is itself the
// clickable 32-high row (a Button for assistive technology, checked while selected or active,
// expandable with a sub-navigation) and the list's Tab stop when current: one widget and no
// layout per row, so a sidebar of thousands builds and shows quickly. A click toggles the
// sub-navigation first, then runs the action; it never selects the row by itself: the caller
// calls selected(), which repaints in place.
//
//     auto *row = new HUI::NavListItem(tr("General"));
//     row->leadingIcon(QStringLiteral("gear")).selected(true).action([=] { show(general); });
class NavListItem
    : public Pressable
    , public AccessibleControl
{
    Q_OBJECT
public:
    explicit NavListItem(
        const QString &label, int depth = 0, bool defaultOpen = false, QWidget *parent = nullptr);

    NavListItem &selected(bool on);
    NavListItem &active(bool on);
    // Kept with the row; nothing reads or opens it.
    NavListItem &href(const QString &address);
    NavListItem &action(std::function<void()> action);
    NavListItem &leadingIcon(const QString &symbolName);
    NavListItem &trailingText(const QString &text);
    NavListItem &trailingIcon(const QString &symbolName);
    // Built once by the caller, shown or hidden under the row; the row takes ownership.
    NavListItem &subNav(QWidget *content);

    NavListItemState itemState() const { return look.state; }
    QString label() const { return look.label; }
    QString hrefValue() const { return address; }
    bool hasSubNav() const { return subNavWidget != nullptr; }
    bool isExpanded() const;
    void setExpanded(bool expanded, bool animated = true);
    // Runs what a click runs.
    void tap();
    // The part that is the clickable row (the top 32 of the item, above any sub-navigation).
    QRect rowRect() const;
    QWidget *subNavContent() const { return subNavWidget; }
    ExpansionAnimator *expansion() const { return animator; }
    NavListItemLook currentLook() const;
    NavList *list() const;

    // A row of a list, selected while its page is the one shown: a screen reader says which
    // row the list is on, where a button only said its name.
    QAccessible::Role accessibleRole() const override { return QAccessible::ListItem; }
    QAccessible::State accessibleState() const override;
    QString accessibleLabel() const override { return look.label; }
    QSize sizeHint() const override;

protected:
    // Hover and press show on the row only; the sub-navigation repaints itself.
    void refreshStyle() override { update(rowRect()); }
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void themeChanged() override;

private:
    void changed();
    void setCurrentState(NavListItemState state);
    // Over the row itself, not over the unfolded sub-navigation below it.
    bool rowHovered() const;

    NavListItemLook look;
    QString address;
    std::function<void()> tapAction;
    bool defaultOpen;
    QVBoxLayout *column = nullptr;
    QWidget *subNavWidget = nullptr;
    ExpansionAnimator *animator = nullptr;
    mutable QSize rowHint;
};

} // namespace HUI
