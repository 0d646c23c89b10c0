#pragma once

#include "HaldenKit/Components/AccessibleControl.h"
#include "HaldenKit/Components/CharacterAdvances.h"
#include "HaldenKit/Components/Text.h"
#include "HaldenKit/Theme/ThemedWidget.h"

#include <QBasicTimer>
#include <QHash>
#include <QPointer>

#include <optional>

class QVBoxLayout;

namespace HUI {

class NavListColumn;
class NavListItem;

// The vertical navigation of a sidebar: rows, groups and dividers from the top, 8 below its top
// edge, filling the space it is given. It is one Tab stop, entered at the selected row;
// Up/Down/Home/End move the focus over the visible rows, Enter/Space click, Right/Left unfold
// and fold. With selectsOnFocus the row that the arrows reach runs its action (a settings
// sidebar that switches panes as the focus moves).
//
// A long list (a scrolling sidebar of thousands of notes) holds back the rows of its own
// beyond the first rowsAlwaysShown while they are far out of view: they are laid out, keep
// their room and are reached by the keyboard like any other, but Qt shows them (and so hands
// them to assistive technology) and their labels are measured only as they come within a view's
// height of what the list shows. Showing every row of a sidebar that long was most of the time
// to its first frame.
class NavList : public ThemedWidget
{
    Q_OBJECT
public:
    static constexpr int rowsAlwaysShown = 64;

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
    // Shows row now if the list held it back, as the keyboard does before it focuses a row.
    void showRow(NavListItem *row);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    friend class NavListItem;
    void refreshRows() const;
    // What of the list is inside its window and the widgets around it (a scroll area's
    // viewport), in the list's coordinates.
    QRect shownPart() const;
    void showRowsNearView();
    void releaseRows(const QList<NavListItem *> &due);
    // Measures the labels of shown rows that were estimated, laying the column out again if
    // its width changes.
    void measureLabels(const QList<NavListItem *> &shownRows);
    void watchScrollArea();
    // The semibold label width of a held-back row, from per-character advances.
    double estimatedWidth(const Theme &rowTheme, const QString &label) const;
    // The semibold font rows measure their labels in, one object per theme: a font made afresh
    // looks its engine up again at every row.
    const QFont &measuringFont(const Theme &rowTheme) const;

    NavListColumn *column;
    bool mayHoldRowsBack = false;
    // Held-back rows near the view, shown one per tick while the list is idle. The ticks are a
    // few milliseconds apart, so that a key press seldom waits behind one.
    static constexpr int idleReleaseMs = 3;
    QList<QPointer<NavListItem>> idleReleases;
    QBasicTimer idleReleaseTimer;
    QPointer<QWidget> watchedViewport;
    mutable std::optional<CharacterAdvances> advances;
    mutable QString advancesTheme;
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
