#pragma once

#include "HaldenKit/Components/DataTableView.h"

#include <functional>
#include <optional>
#include <vector>

namespace HUI {

// How a column sorts without a key. Only custom selects an order of its own; the others are
// carried for callers that tell columns apart by them.
enum class SortStrategyKind { custom, basic, alphanumeric, datetime };

template<typename Row>
struct SortStrategy
{
    SortStrategyKind kind = SortStrategyKind::basic;
    std::function<bool(const Row &, const Row &)> before {}; // custom only

    static SortStrategy custom(std::function<bool(const Row &, const Row &)> predicate)
    {
        return {SortStrategyKind::custom, std::move(predicate)};
    }
};

// One column of a DataTable over rows of type Row: a painted text or a widget per row.
//
//     HUI::DataTableColumn<Shortcut> name {.id = "name", .header = tr("Shortcut"),
//         .width = HUI::ColumnWidth::grow(), .text = [](const Shortcut &s) { return s.name; }};
template<typename Row>
struct DataTableColumn
{
    QString id {};
    QString header {};
    std::function<QWidget *()> headerView {};
    ColumnWidth width = ColumnWidth::flexible();
    CellAlignment alignment = CellAlignment::leading;
    bool sortable = false;
    std::function<QString(const Row &)> text {};
    std::function<QWidget *(const Row &)> widget {};
    std::function<SortValue(const Row &)> sortKey {};
    std::optional<SortStrategy<Row>> sortStrategy {};

    // basic for a sortable column without one, none otherwise.
    std::optional<SortStrategy<Row>> effectiveStrategy() const
    {
        if (sortStrategy) {
            return sortStrategy;
        }
        return sortable ? std::optional<SortStrategy<Row>>(SortStrategy<Row> {}) : std::nullopt;
    }
};

// A table of rows under sortable column headers. The rows stay in the order given until a
// sortable header is pressed: then ascending, descending, ascending…; new data keeps the sort.
// A key sorts before any custom order; a column that has neither does not sort.
template<typename Row>
class DataTable : public DataTableView
{
public:
    DataTable(std::vector<Row> data, std::vector<DataTableColumn<Row>> columns,
        CellPadding cellPadding = CellPadding::normal, std::optional<QString> ariaLabel = {},
        QWidget *parent = nullptr)
        : DataTableView(parent), rows(std::move(data)), columnList(std::move(columns))
    {
        setCellPadding(cellPadding);
        setAriaLabel(std::move(ariaLabel));
        std::vector<IndexedColumn> indexed;
        for (const DataTableColumn<Row> &column : columnList) {
            IndexedColumn byIndex {.id = column.id,
                .headerText = column.header,
                .headerView = column.headerView,
                .width = column.width,
                .alignment = column.alignment,
                .sortable = column.sortable};
            if (column.text) {
                byIndex.text = [this, f = column.text](int row) { return f(rows[size_t(row)]); };
            }
            if (column.widget) {
                byIndex.widget
                    = [this, f = column.widget](int row) { return f(rows[size_t(row)]); };
            }
            if (column.sortKey) {
                byIndex.key = [this, f = column.sortKey](int row) { return f(rows[size_t(row)]); };
            }
            const auto strategy = column.effectiveStrategy();
            if (strategy && strategy->kind == SortStrategyKind::custom && strategy->before) {
                byIndex.before = [this, f = strategy->before](
                                     int a, int b) { return f(rows[size_t(a)], rows[size_t(b)]); };
            }
            indexed.push_back(std::move(byIndex));
        }
        setColumns(std::move(indexed));
        setRowCount(int(rows.size()));
    }

    // New rows, shown sorted by the current column and direction.
    void setData(std::vector<Row> data)
    {
        rows = std::move(data);
        setRowCount(int(rows.size()));
    }

    const std::vector<Row> &data() const { return rows; }
    const std::vector<DataTableColumn<Row>> &columns() const { return columnList; }
    // The rows in display order.
    std::vector<Row> sortedData() const
    {
        std::vector<Row> shown;
        shown.reserve(rows.size());
        for (int index : sortedRows()) {
            shown.push_back(rows[size_t(index)]);
        }
        return shown;
    }

private:
    std::vector<Row> rows;
    std::vector<DataTableColumn<Row>> columnList;
};

} // namespace HUI
