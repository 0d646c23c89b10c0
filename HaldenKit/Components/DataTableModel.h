#pragma once

#include "HaldenKit/Theme/Theme.h"

#include <QCollator>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <variant>
#include <vector>

namespace HUI {

enum class SortDirection { ascending, descending, none };

// "ASC", "DESC", "NONE".
QString rawValue(SortDirection direction);
// Exact, case-sensitive: "asc" is none.
std::optional<SortDirection> sortDirectionFromRawValue(const QString &raw);
// ascending → descending → ascending; none starts at ascending.
SortDirection next(SortDirection direction);

enum class CellPadding { condensed, normal, spacious };
double verticalPadding(CellPadding padding, const Theme &theme);
double horizontalPadding(CellPadding padding, const Theme &theme);

enum class CellAlignment { leading, trailing, center };
// Horizontal side, vertically centred.
Qt::Alignment frameAlignment(CellAlignment alignment);

// One column of the grid: a fixed width, or flexible between two bounds.
struct GridItem
{
    double minimum = 10;
    double maximum = std::numeric_limits<double>::infinity();
    bool fixed = false;
};

class ColumnWidth
{
public:
    enum class Kind { fixed, flexible, grow, growCollapse, auto_ };

    static ColumnWidth fixed(double width) { return {Kind::fixed, width, {}, {}}; }
    static ColumnWidth flexible(std::optional<double> min = {}, std::optional<double> max = {})
    {
        return {Kind::flexible, 0, min, max};
    }
    static ColumnWidth grow() { return {Kind::grow, 0, {}, {}}; }
    static ColumnWidth growCollapse() { return {Kind::growCollapse, 0, {}, {}}; }
    static ColumnWidth auto_() { return {Kind::auto_, 0, {}, {}}; }

    Kind kind() const { return widthKind; }
    // Flexible columns shrink to 10 (0 for growCollapse) and grow without bound unless bounded.
    GridItem toGridItem() const;

private:
    ColumnWidth(Kind kind, double width, std::optional<double> min, std::optional<double> max)
        : widthKind(kind), fixedWidth(width), minimum(min), maximum(max)
    {
    }
    Kind widthKind;
    double fixedWidth;
    std::optional<double> minimum;
    std::optional<double> maximum;
};

// Widths of the columns in `available` points: fixed ones as given, the rest sharing what is
// left equally within their bounds (never below their minimum; the grid may then overflow).
std::vector<double> layoutColumns(const std::vector<GridItem> &items, double available);

// What a sort key yields. Every integer width is an integer and every floating width a number.
class SortValue
{
public:
    SortValue() = default;
    template<typename T>
    requires std::is_integral_v<T> &&(!std::is_same_v<T, bool>)SortValue(T value)
        : value(qint64(value))
    {
    }
    SortValue(bool value) : value(qint64(value)) { }
    SortValue(float value) : value(double(value)) { }
    SortValue(double value) : value(value) { }
    SortValue(const QString &text) : value(text) { }
    SortValue(const char *text) : value(QString::fromUtf8(text)) { }
    SortValue(const QDateTime &date) : value(date) { }

    // none < numbers (NaN after every other number) < texts < dates.
    int rank() const;
    const std::variant<std::monostate, qint64, double, QString, QDateTime> &get() const
    {
        return value;
    }

private:
    std::variant<std::monostate, qint64, double, QString, QDateTime> value;
};

// A strict weak order over every kind: kinds by rank, numbers numerically (integers against
// floating values exactly), NaN equal to NaN and after every number, texts by the collator
// (locale-aware, case-insensitive), dates by time.
bool sortValueLess(const SortValue &a, const SortValue &b, const QCollator &collator);

// Row indices 0…rowCount−1 in display order, sorted stably from the given order each time.
// With keys: by sortValueLess of the keys (text keys' collation keys computed once per sort);
// descending puts a before b when b's key orders before a's.
std::vector<int> sortedOrder(
    int rowCount, const std::function<SortValue(int)> &key, SortDirection direction);
std::vector<int> sortedOrder(
    int rowCount, const std::function<bool(int, int)> &before, SortDirection direction);

// A collator for the sort: the locale's order, letter case ignored.
QCollator sortCollator();

} // namespace HUI
