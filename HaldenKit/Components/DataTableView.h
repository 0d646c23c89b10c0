#pragma once

#include "HaldenKit/Components/DataTableModel.h"
#include "HaldenKit/Theme/ThemeClient.h"

#include <QAbstractScrollArea>
#include <QHash>

#include <functional>
#include <optional>
#include <vector>

namespace HUI {

// A column as the view sees it: rows by index into the caller's data.
struct IndexedColumn
{
    QString id {};
    QString headerText {};
    std::function<QWidget *()> headerView {}; // replaces the painted title when set
    ColumnWidth width = ColumnWidth::flexible();
    CellAlignment alignment = CellAlignment::leading;
    bool sortable = false;
    std::function<QString(int row)> text {}; // painted cells
    std::function<QWidget *(int row)> widget {}; // widget cells, made only near the view
    std::function<SortValue(int row)> key {};
    std::function<bool(int a, int b)> before {}; // custom order, for a column without a key

    // Without a key or an order a column cannot sort, whatever it says.
    bool sorts() const { return sortable && (key || before); }
};

// The data table's view: a rounded, bordered grid under a header row that scrolls with the
// rows. Text cells are painted; widget cells exist only for the rows in view and one screen
// either side. Sortable headers are Tab stops that a click, Space or Enter sort by.
class DataTableView
    : public QAbstractScrollArea
    , public ThemeClient
{
    Q_OBJECT
public:
    explicit DataTableView(QWidget *parent = nullptr);
    ~DataTableView() override;

    void setColumns(std::vector<IndexedColumn> columns);
    // The caller's data changed to rowCount rows: shows them, sorted by the current column.
    void setRowCount(int rowCount);
    void setCellPadding(CellPadding padding);
    void setAriaLabel(std::optional<QString> label);
    CellPadding cellPaddingValue() const;

    // What a header press does.
    void handleSort(const QString &columnId);

    const std::vector<int> &sortedRows() const { return order; }
    std::optional<QString> sortColumn() const { return sortedBy; }
    SortDirection sortDirection() const { return direction; }
    QString accessibleTableName() const;
    // The header cell of a column, for focus and assistive technology.
    QWidget *headerCell(int column) const;
    QString headerAccessibleName(int column) const;
    // Live widget cells (row position in display order → widget), for checks.
    int liveWidgetCount() const { return int(widgetCells.size()); }

    double headerHeight() const;
    double rowHeight() const;
    std::vector<double> columnWidths() const;
    // Where a row's cell sits in viewport coordinates.
    QRectF cellRect(int position, int column) const;
    // The same from geometry already measured, for placing many cells at once.
    QRectF cellRect(int position, int column, const std::vector<double> &widths, double header,
        double rh) const;
    double contentHeight() const;

    QSize sizeHint() const override;

signals:
    void sortChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent *event) override;
    void themeChanged() override;

private:
    void applySort();
    void rebuildHeader();
    void relayout();
    void syncWidgetCells();
    void clearWidgetCells();
    int scrollY() const;

    std::vector<IndexedColumn> columns;
    int rowCount = 0;
    std::vector<int> order;
    CellPadding padding = CellPadding::normal;
    std::optional<QString> ariaLabel;
    std::optional<QString> sortedBy;
    SortDirection direction = SortDirection::none;
    std::vector<QWidget *> headers;
    // Keyed by display position and column.
    QHash<quint64, QWidget *> widgetCells;
    double widgetRowHeight = 0;
};

} // namespace HUI
