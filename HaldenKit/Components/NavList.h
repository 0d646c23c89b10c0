#pragma once

#include "HaldenKit/Components/AccessibleControl.h"
#include "HaldenKit/Components/Text.h"
#include "HaldenKit/Theme/ThemedWidget.h"

#include <QHash>

#include <optional>

class QVBoxLayout;

namespace HUI {

class NavListItem;

// The vertical navigation of a sidebar: rows, groups and dividers from the top, 8 below its top
// edge, filling the space it is given. It is one Tab stop, entered at the selected row;
// Up/Down/Home/End move the focus over the visible rows, Enter/Space click, Right/Left unfold
// and fold. With selectsOnFocus the row that the arrows reach runs its action (a settings
// sidebar that switches panes as the focus moves).
//
// A widget per row: for a sidebar of a handful of rows. A long list (the notes sidebar) is a
// QListView with NavListItemDelegate, which paints the same rows.
class NavList : public ThemedWidget
{
    Q_OBJECT
public:
    explicit NavList(QWidget *parent = nullptr);

    NavList &addItem(QWidget *item);
    NavList &selectsOnFocus(bool on = true);
    bool selectsOnFocusEnabled() const { return followFocus; }

    // The rows a user can reach now, top to bottom (folded sub-navigations left out).
    QList<NavListItem *> visibleRows() const;
    // Moves the focus from row by an arrow, Home or End key; false for other keys.
    bool moveFocus(NavListItem *from, int key);
    // Where Tab enters: the selected row, else the first visible one.
    NavListItem *entryRow() const;
    // Rows were added, removed, shown or hidden somewhere below the list.
    void rowsChanged() { rowsKnown = false; }

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void refreshRows() const;

    QVBoxLayout *column;
    bool followFocus = false;
    // The visible rows are kept between key presses, so an arrow costs the rows it touches
    // rather than a walk over the whole sidebar; any change of what is shown drops them.
    mutable QList<NavListItem *> rows;
    mutable QHash<const NavListItem *, int> rowIndex;
    mutable bool rowsKnown = false;
};

// A titled section: a rule across the top, an optional small upper-case heading, the rows.
class NavListGroup : public QWidget
{
    Q_OBJECT
public:
    // No title: no heading and no heading space (an empty title keeps the space).
    explicit NavListGroup(std::optional<QString> title, QWidget *parent = nullptr);
    NavListGroup &addItem(QWidget *item);
    Text *heading() const { return headingText; }

private:
    QVBoxLayout *column;
    Text *headingText = nullptr;
};

// The container for the nested rows of an expandable row; the rows indent by their own depth.
class NavListSubNav : public QWidget
{
    Q_OBJECT
public:
    explicit NavListSubNav(int depth = 1, QWidget *parent = nullptr);
    NavListSubNav &addItem(QWidget *item);
    int depth() const { return level; }

private:
    QVBoxLayout *column;
    int level;
};

// A rule between rows with 8 above and below.
class NavListDivider : public ThemedWidget
{
    Q_OBJECT
public:
    explicit NavListDivider(QWidget *parent = nullptr);

protected:
    void themeChanged() override;
};

// The group heading, a Heading for assistive technology.
class NavListGroupHeading
    : public Text
    , public AccessibleControl
{
    Q_OBJECT
public:
    explicit NavListGroupHeading(const QString &text, QWidget *parent = nullptr);
    QAccessible::Role accessibleRole() const override { return QAccessible::Heading; }

protected:
    void themeChanged() override;

private:
    void restyle();
};

} // namespace HUI
