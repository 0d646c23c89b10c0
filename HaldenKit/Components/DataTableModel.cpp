#include "HaldenKit/Components/DataTableModel.h"

#include <QCollatorSortKey>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace HUI {

QString rawValue(SortDirection direction)
{
    switch (direction) {
    case SortDirection::ascending:
        return QStringLiteral("ASC");
    case SortDirection::descending:
        return QStringLiteral("DESC");
    case SortDirection::none:
        break;
    }
    return QStringLiteral("NONE");
}

std::optional<SortDirection> sortDirectionFromRawValue(const QString &raw)
{
    for (SortDirection direction :
        {SortDirection::ascending, SortDirection::descending, SortDirection::none}) {
        if (rawValue(direction) == raw) {
            return direction;
        }
    }
    return std::nullopt;
}

SortDirection next(SortDirection direction)
{
    return direction == SortDirection::ascending ? SortDirection::descending
                                                 : SortDirection::ascending;
}

double verticalPadding(CellPadding padding, const Theme &theme)
{
    const SpacingTokens &spacing = theme.spacing();
    switch (padding) {
    case CellPadding::condensed:
        return spacing.xsmall;
    case CellPadding::normal:
        return spacing.small;
    case CellPadding::spacious:
        return spacing.medium;
    }
    return spacing.small;
}

double horizontalPadding(CellPadding padding, const Theme &theme)
{
    const SpacingTokens &spacing = theme.spacing();
    switch (padding) {
    case CellPadding::condensed:
        return spacing.small;
    case CellPadding::normal:
        return spacing.medium;
    case CellPadding::spacious:
        return spacing.large;
    }
    return spacing.medium;
}

Qt::Alignment frameAlignment(CellAlignment alignment)
{
    switch (alignment) {
    case CellAlignment::leading:
        return Qt::AlignLeading | Qt::AlignVCenter;
    case CellAlignment::trailing:
        return Qt::AlignTrailing | Qt::AlignVCenter;
    case CellAlignment::center:
        break;
    }
    return Qt::AlignCenter;
}

GridItem ColumnWidth::toGridItem() const
{
    switch (widthKind) {
    case Kind::fixed:
        return {fixedWidth, fixedWidth, true};
    case Kind::flexible:
        return {minimum.value_or(10), maximum.value_or(std::numeric_limits<double>::infinity())};
    case Kind::growCollapse:
        return {0};
    case Kind::grow:
    case Kind::auto_:
        break;
    }
    return {10};
}

std::vector<double> layoutColumns(const std::vector<GridItem> &items, double available)
{
    std::vector<double> widths(items.size(), 0);
    std::vector<bool> settled(items.size(), false);
    double left = available;
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].fixed) {
            widths[i] = items[i].minimum;
            settled[i] = true;
            left -= widths[i];
        }
    }
    // Share what is left; a column whose share breaks its bounds takes the bound and the rest
    // share again.
    for (bool changed = true; changed;) {
        changed = false;
        const auto open = std::count(settled.begin(), settled.end(), false);
        if (open == 0) {
            break;
        }
        const double share = std::max(0.0, left) / double(open);
        for (size_t i = 0; i < items.size(); ++i) {
            if (settled[i]) {
                continue;
            }
            const double bounded = std::clamp(share, items[i].minimum, items[i].maximum);
            if (bounded != share) {
                widths[i] = bounded;
                settled[i] = true;
                left -= bounded;
                changed = true;
            }
        }
        if (!changed) {
            for (size_t i = 0; i < items.size(); ++i) {
                if (!settled[i]) {
                    widths[i] = share;
                }
            }
        }
    }
    return widths;
}

int SortValue::rank() const
{
    switch (value.index()) {
    case 0:
        return 0;
    case 1:
        return 1;
    case 2:
        return std::isnan(std::get<double>(value)) ? 2 : 1;
    case 3:
        return 3;
    default:
        return 4;
    }
}

namespace {

// Integers against floating values without losing precision on either side.
bool numberLess(const SortValue &a, const SortValue &b)
{
    const auto &x = a.get();
    const auto &y = b.get();
    if (x.index() == 1 && y.index() == 1) {
        return std::get<qint64>(x) < std::get<qint64>(y);
    }
    const long double left
        = x.index() == 1 ? (long double)std::get<qint64>(x) : (long double)std::get<double>(x);
    const long double right
        = y.index() == 1 ? (long double)std::get<qint64>(y) : (long double)std::get<double>(y);
    return left < right;
}

} // namespace

bool sortValueLess(const SortValue &a, const SortValue &b, const QCollator &collator)
{
    const int ra = a.rank();
    const int rb = b.rank();
    if (ra != rb) {
        return ra < rb;
    }
    switch (ra) {
    case 1:
        return numberLess(a, b);
    case 3:
        return collator.compare(std::get<QString>(a.get()), std::get<QString>(b.get())) < 0;
    case 4:
        return std::get<QDateTime>(a.get()) < std::get<QDateTime>(b.get());
    default:
        return false; // none and NaN: all equal
    }
}

QCollator sortCollator()
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(false);
    return collator;
}

namespace {

std::vector<int> identity(int rowCount)
{
    std::vector<int> order(size_t(std::max(0, rowCount)));
    std::iota(order.begin(), order.end(), 0);
    return order;
}

// The rows of (key, row) pairs in key order, equal keys in row order either way.
std::vector<int> sortedPairs(std::vector<std::pair<qint64, int>> pairs, SortDirection direction)
{
    if (direction == SortDirection::ascending) {
        std::sort(pairs.begin(), pairs.end());
    } else {
        std::sort(pairs.begin(), pairs.end(), [](const auto &a, const auto &b) {
            return a.first > b.first || (a.first == b.first && a.second < b.second);
        });
    }
    std::vector<int> order(pairs.size());
    for (size_t i = 0; i < pairs.size(); ++i) {
        order[i] = pairs[i].second;
    }
    return order;
}

} // namespace

std::vector<int> sortedOrder(
    int rowCount, const std::function<SortValue(int)> &key, SortDirection direction)
{
    std::vector<int> order = identity(rowCount);
    if (direction == SortDirection::none || !key) {
        return order;
    }
    std::vector<SortValue> keys;
    keys.reserve(order.size());
    for (int row : order) {
        keys.push_back(key(row));
    }
    // All integers, the common case of counts and ids: plain pairs sort several times faster
    // than going through the variant, and the row breaks ties as the stable sort would.
    if (std::all_of(keys.begin(), keys.end(),
            [](const SortValue &k) { return std::holds_alternative<qint64>(k.get()); })) {
        std::vector<std::pair<qint64, int>> pairs;
        pairs.reserve(keys.size());
        for (int row : order) {
            pairs.emplace_back(std::get<qint64>(keys[size_t(row)].get()), row);
        }
        return sortedPairs(std::move(pairs), direction);
    }
    // All texts: each distinct text is collated once and ranked, equal collations sharing a
    // rank, and the rows then sort as (rank, row) pairs. Columns of names and states repeat
    // their values many times over.
    if (std::all_of(keys.begin(), keys.end(), [](const SortValue &k) { return k.rank() == 3; })) {
        const QCollator collator = sortCollator();
        QHash<QString, int> distinctIndex;
        std::vector<QCollatorSortKey> distinctKeys;
        std::vector<int> textOf(keys.size());
        for (size_t i = 0; i < keys.size(); ++i) {
            const QString &text = std::get<QString>(keys[i].get());
            auto found = distinctIndex.constFind(text);
            if (found == distinctIndex.constEnd()) {
                found = distinctIndex.insert(text, int(distinctKeys.size()));
                distinctKeys.push_back(collator.sortKey(text));
            }
            textOf[i] = found.value();
        }
        std::vector<int> byCollation(distinctKeys.size());
        std::iota(byCollation.begin(), byCollation.end(), 0);
        std::sort(byCollation.begin(), byCollation.end(), [&](int a, int b) {
            return distinctKeys[size_t(a)].compare(distinctKeys[size_t(b)]) < 0;
        });
        std::vector<qint64> rank(distinctKeys.size());
        for (size_t j = 1; j < byCollation.size(); ++j) {
            const auto &previous = distinctKeys[size_t(byCollation[j - 1])];
            const auto &current = distinctKeys[size_t(byCollation[j])];
            rank[size_t(byCollation[j])]
                = rank[size_t(byCollation[j - 1])] + (previous.compare(current) < 0 ? 1 : 0);
        }
        std::vector<std::pair<qint64, int>> pairs;
        pairs.reserve(keys.size());
        for (int row : order) {
            pairs.emplace_back(rank[size_t(textOf[size_t(row)])], row);
        }
        return sortedPairs(std::move(pairs), direction);
    }
    const QCollator collator = sortCollator();
    // Collation keys once per text, so the comparisons are byte compares.
    std::vector<std::optional<QCollatorSortKey>> textKeys(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        if (keys[i].rank() == 3) {
            textKeys[i] = collator.sortKey(std::get<QString>(keys[i].get()));
        }
    }
    auto less = [&](int a, int b) {
        const SortValue &x = keys[size_t(a)];
        const SortValue &y = keys[size_t(b)];
        if (x.rank() == 3 && y.rank() == 3) {
            return textKeys[size_t(a)]->compare(*textKeys[size_t(b)]) < 0;
        }
        return sortValueLess(x, y, collator);
    };
    if (direction == SortDirection::ascending) {
        std::stable_sort(order.begin(), order.end(), less);
    } else {
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return less(b, a); });
    }
    return order;
}

std::vector<int> sortedOrder(
    int rowCount, const std::function<bool(int, int)> &before, SortDirection direction)
{
    std::vector<int> order = identity(rowCount);
    if (direction == SortDirection::none || !before) {
        return order;
    }
    if (direction == SortDirection::ascending) {
        std::stable_sort(order.begin(), order.end(), before);
    } else {
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return before(b, a); });
    }
    return order;
}

} // namespace HUI
