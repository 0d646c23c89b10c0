#pragma once

#include "HaldenKit/Theme/ThemeClient.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace HUI {

enum class TreeViewSubTreeState { initial, loading, done, error };

// The shared state of one tree: the expansion the user chose per row id (defaults are never
// stored, so an untouched row follows its inputs) and a set of selected ids.
class TreeViewCoordinator : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    bool isExpanded(const QString &id, bool defaultValue) const;
    void setExpanded(const QString &id, bool expanded);
    void toggleExpanded(const QString &id, bool currentValue);
    bool isSelected(const QString &id) const { return selectedItems.contains(id); }
    void select(const QString &id, bool multiSelect = false);

    QHash<QString, bool> expandedStateCache;
    QSet<QString> selectedItems;

signals:
    void changed();
};

// One row of a tree as data: what it shows, how it starts and what it holds below it.
struct TreeViewItem
{
    QString id;
    QString label;
    std::optional<QString> leadingIcon;
    // A folder icon in the leading visual that opens with this row.
    bool directoryIcon = false;
    std::optional<QString> trailingText;
    bool defaultExpanded = false;
    bool current = false;
    std::function<void()> onSelect;

    // The sub-tree: absent without children. The factory runs on the first expansion in state
    // done; loading shows loadingCount placeholder rows, error one error row.
    bool hasSubTree = false;
    TreeViewSubTreeState subTreeState = TreeViewSubTreeState::done;
    int loadingCount = 1;
    std::function<std::vector<TreeViewItem>()> children;
};

struct TreeNode
{
    TreeViewItem item;
    bool childrenBuilt = false;
    std::vector<std::unique_ptr<TreeNode>> children;
};

// A row label's colour: fgColor.default, or on the current or focused row's bgColor.accent.muted
// the colour that stays readable there (the tint is light and opaque in the dimmed and
// high-contrast dark themes).
Color treeRowLabelColor(const Theme &theme, bool highlighted);

enum class TreeRowKind { item, loading, error, empty };

// A row as the view lays it out: items of every open level, then the placeholders.
struct TreeRow
{
    TreeRowKind kind = TreeRowKind::item;
    int level = 1;
    int parent = -1; // index of the parent row, -1 at the top
    TreeNode *node = nullptr;
};

// A tree of rows the user expands, collapses and picks. Only the visible rows are laid out and
// painted, so big trees cost what is on screen. One Tab stop: Up/Down move over the visible
// rows, Right expands or steps into an expanded row, Left collapses or steps to the parent,
// Home/End go to the ends, Enter/Space tap; a clicked row takes the focus.
class TreeView
    : public QAbstractScrollArea
    , public ThemeClient
{
    Q_OBJECT
public:
    explicit TreeView(
        std::vector<TreeViewItem> items = {}, bool flat = false, QWidget *parent = nullptr);

    void setItems(std::vector<TreeViewItem> items);
    // Replaces a row's sub-tree inputs (a load finished or failed); keeps its expansion.
    void setSubTreeState(const QString &id, TreeViewSubTreeState state, int loadingCount = 1);

    TreeViewCoordinator *coordinator() const { return shared; }
    const std::vector<TreeRow> &rows() const { return flat_; }
    int focusedRow() const { return focused; }
    void setFocusedRow(int row);
    bool isExpanded(const TreeNode &node) const;
    void toggle(int row);
    void tap(int row);
    int rowHeight() const;
    QRect rowRect(int row) const;
    QRect chevronRect(int row) const;
    // The first visible row and one past the last, for the current scroll position.
    std::pair<int, int> visibleRange() const;
    // The skeleton avatar and text of each loading row on screen, in row order.
    std::vector<QWidget *> loadingRowWidgets() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void themeChanged() override;

private:
    void rebuild();
    void addRows(TreeNode &node, int level, int parent);
    void updateScrollBar();
    void placePlaceholders();
    void ensureVisible(int row);
    int rowAt(QPoint point) const;

    TreeViewCoordinator *shared;
    std::vector<std::unique_ptr<TreeNode>> roots;
    std::vector<TreeRow> flat_;
    struct Placeholder
    {
        QWidget *avatar;
        QWidget *text;
    };
    std::vector<Placeholder> placeholders;
    bool flatTree;
    int focused = -1;
};

} // namespace HUI
