#include "HaldenKit/Components/DataTableView.h"

#include "HaldenKit/Components/AccessibleElement.h"
#include "HaldenKit/Components/Icon.h"
#include "HaldenKit/Components/ListScrollBar.h"
#include "HaldenKit/Components/Pressable.h"
#include "HaldenKit/Components/StatusStyle.h"
#include "HaldenKit/Components/Surface.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace HUI {

namespace {

QFont headerFont(const Theme &theme)
{
    QFont font = theme.typography().bodyMedium().font();
    font.setWeight(qtFontWeight(FontWeight::semibold));
    return font;
}

quint64 cellKey(int position, int column)
{
    return (quint64(quint32(position)) << 32) | quint32(column);
}

// One header: the title (or the column's header view) and, when the column sorts, the sort
// arrow; the muted band with its bottom line and, except at the end, a trailing line.
class HeaderCell : public Pressable
{
public:
    HeaderCell(DataTableView *table, const IndexedColumn &column, int index, bool last)
        : Pressable(column.sorts()
                ? std::function<void()>([table, id = column.id] { table->handleSort(id); })
                : std::function<void()>())
        , table(table)
        , column(column)
        , index(index)
        , last(last)
    {
        if (!column.sorts()) {
            setFocusPolicy(Qt::NoFocus);
        }
        if (column.headerView) {
            auto *layout = new QHBoxLayout(this);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(column.headerView());
        }
        describeAccessible(this, {.role = QAccessible::ColumnHeader, .name = [table, index] {
                                      return table->headerAccessibleName(index);
                                  }});
    }

    void updateMargins(double vertical, double horizontal, double iconSpace)
    {
        if (layout()) {
            layout()->setContentsMargins(
                int(horizontal), int(vertical), int(horizontal + iconSpace), int(vertical));
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const Theme &theme = this->theme();
        const double line = theme.size().borderWidth.thin;
        const double radius = theme.size().borderRadius.medium;
        // The table's rounded panel in this cell's coordinates: the band is clipped to it and
        // the panel's border drawn over the band, as the rows below get it.
        const QRectF panel(-x(), 0, table->viewport()->width(), table->contentHeight());
        QPainterPath rounded;
        rounded.addRoundedRect(panel, radius, radius);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setClipPath(rounded);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.fillRect(rect(), theme.bgColor.muted.toQColor());
        painter.fillRect(
            QRectF(0, height() - line, width(), line), theme.borderColor.default_.toQColor());
        if (!last) {
            painter.fillRect(
                QRectF(width() - line, 0, line, height()), theme.borderColor.default_.toQColor());
        }
        const double v = verticalPadding(table->cellPaddingValue(), theme);
        const double h = horizontalPadding(table->cellPaddingValue(), theme);
        const QRectF inner = QRectF(rect()).adjusted(h, v, -h, -v);
        const double gap = theme.spacing().xsmall;
        const double iconSize = theme.typography().bodySmall().size;
        const double iconBox = column.sorts() ? statusSymbolBox(iconSize) : 0;
        const QFontMetricsF metrics(headerFont(theme));
        double titleWidth = 0;
        if (!column.headerView) {
            titleWidth = std::min(metrics.horizontalAdvance(column.headerText),
                inner.width() - (iconBox > 0 ? iconBox + gap : 0));
        }
        const double content
            = titleWidth + (iconBox > 0 ? (titleWidth > 0 ? gap : 0) + iconBox : 0);
        double x = inner.left();
        if (column.alignment == CellAlignment::center) {
            x = inner.left() + (inner.width() - content) / 2;
        } else if (column.alignment == CellAlignment::trailing) {
            x = inner.right() - content;
        }
        if (column.headerView) {
            x = inner.right() - iconBox;
        } else {
            painter.setFont(headerFont(theme));
            painter.setPen(theme.fgColor.default_.toQColor());
            const QString shown
                = metrics.elidedText(column.headerText, Qt::ElideRight, titleWidth + 0.5);
            painter.drawText(QRectF(x, inner.top(), titleWidth + 1, inner.height()),
                Qt::AlignLeft | Qt::AlignVCenter, shown);
            x += titleWidth + (titleWidth > 0 ? gap : 0);
        }
        if (column.sorts()) {
            const bool sorted = table->sortColumn() == column.id;
            const SortDirection direction = sorted ? table->sortDirection() : SortDirection::none;
            const QString name = direction == SortDirection::descending
                ? QStringLiteral("arrow.down")
                : QStringLiteral("arrow.up");
            QColor colour
                = sorted ? theme.fgColor.default_.toQColor() : theme.fgColor.muted.toQColor();
            if (!sorted) {
                colour.setAlphaF(colour.alphaF() * 0.5f);
            }
            paintSymbol(painter,
                QRectF(x, inner.top() + (inner.height() - iconBox) / 2, iconBox, iconBox), name,
                iconSize, colour);
        }
        painter.setClipping(false);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setClipRect(rect());
        Surface {Color::clear(), theme.borderColor.default_, line, radius}.paint(painter, panel);
        painter.setClipping(false);
        paintFocusRing(painter, QRectF(rect()).adjusted(1, 1, -1, -1), 0);
    }

private:
    DataTableView *table;
    const IndexedColumn &column;
    int index;
    bool last;
};

} // namespace

DataTableView::DataTableView(QWidget *parent) : QAbstractScrollArea(parent), ThemeClient(this)
{
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Every wheel step moves the handle; the stock bar's tall fill would wait on Qt's thread
    // pool each time.
    setVerticalScrollBar(new ListScrollBar);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_TranslucentBackground);
    describeAccessible(this,
        {.role = QAccessible::Table,
            .name = [this] { return accessibleTableName(); },
            .ignoresChildren = false});
}

DataTableView::~DataTableView()
{
    clearWidgetCells();
}

void DataTableView::setColumns(std::vector<IndexedColumn> newColumns)
{
    clearWidgetCells();
    columns = std::move(newColumns);
    widgetRowHeight = 0;
    rebuildHeader();
    applySort();
}

void DataTableView::setRowCount(int count)
{
    rowCount = std::max(0, count);
    applySort();
}

void DataTableView::setCellPadding(CellPadding value)
{
    padding = value;
    relayout();
}

void DataTableView::setAriaLabel(std::optional<QString> label)
{
    ariaLabel = std::move(label);
}

CellPadding DataTableView::cellPaddingValue() const
{
    return padding;
}

void DataTableView::handleSort(const QString &columnId)
{
    if (sortedBy == columnId) {
        direction = next(direction);
    } else {
        sortedBy = columnId;
        direction = SortDirection::ascending;
    }
    applySort();
    emit sortChanged();
}

void DataTableView::applySort()
{
    clearWidgetCells();
    const IndexedColumn *column = nullptr;
    if (sortedBy) {
        for (const IndexedColumn &candidate : columns) {
            if (candidate.id == *sortedBy) {
                column = &candidate;
                break;
            }
        }
    }
    if (column && column->sorts() && direction != SortDirection::none) {
        order = column->key ? sortedOrder(rowCount, column->key, direction)
                            : sortedOrder(rowCount, column->before, direction);
    } else {
        order = sortedOrder(rowCount, std::function<SortValue(int)>(), SortDirection::none);
    }
    relayout();
    for (QWidget *header : headers) {
        header->update();
    }
}

QString DataTableView::accessibleTableName() const
{
    return ariaLabel.value_or(QStringLiteral("Data Table"));
}

QWidget *DataTableView::headerCell(int column) const
{
    return column >= 0 && size_t(column) < headers.size() ? headers[size_t(column)] : nullptr;
}

QString DataTableView::headerAccessibleName(int index) const
{
    if (index < 0 || size_t(index) >= columns.size()) {
        return {};
    }
    const IndexedColumn &column = columns[size_t(index)];
    if (!column.sorts()) {
        return column.headerText;
    }
    const SortDirection shown = sortedBy == column.id ? direction : SortDirection::none;
    switch (shown) {
    case SortDirection::ascending:
        return column.headerText + QStringLiteral(", sorted ascending");
    case SortDirection::descending:
        return column.headerText + QStringLiteral(", sorted descending");
    case SortDirection::none:
        break;
    }
    return column.headerText + QStringLiteral(", sortable");
}

void DataTableView::rebuildHeader()
{
    for (QWidget *header : headers) {
        delete header;
    }
    headers.clear();
    for (size_t i = 0; i < columns.size(); ++i) {
        auto *cell = new HeaderCell(this, columns[i], int(i), i + 1 == columns.size());
        cell->setParent(viewport());
        cell->show();
        headers.push_back(cell);
    }
}

double DataTableView::headerHeight() const
{
    const double line = QFontMetricsF(headerFont(theme())).height();
    double content = std::max(line, statusSymbolBox(theme().typography().bodySmall().size));
    for (QWidget *header : headers) {
        if (QLayout *layout = header->layout()) {
            content = std::max(content, double(layout->itemAt(0)->sizeHint().height()));
        }
    }
    return std::ceil(content + 2 * verticalPadding(padding, theme()));
}

double DataTableView::rowHeight() const
{
    const double line = QFontMetricsF(theme().typography().bodyMedium().font()).height();
    return std::ceil(std::max(line, widgetRowHeight) + 2 * verticalPadding(padding, theme()));
}

std::vector<double> DataTableView::columnWidths() const
{
    std::vector<GridItem> items;
    items.reserve(columns.size());
    for (const IndexedColumn &column : columns) {
        items.push_back(column.width.toGridItem());
    }
    return layoutColumns(items, viewport()->width());
}

double DataTableView::contentHeight() const
{
    return headerHeight() + double(order.size()) * rowHeight();
}

QRectF DataTableView::cellRect(int position, int column) const
{
    return cellRect(position, column, columnWidths(), headerHeight(), rowHeight());
}

QRectF DataTableView::cellRect(
    int position, int column, const std::vector<double> &widths, double header, double rh) const
{
    double x = 0;
    for (int c = 0; c < column; ++c) {
        x += widths[size_t(c)];
    }
    const double y = header + position * rh - scrollY();
    return {x, y, widths[size_t(column)], rh};
}

int DataTableView::scrollY() const
{
    return verticalScrollBar()->value();
}

QSize DataTableView::sizeHint() const
{
    return {400, int(std::ceil(std::min(contentHeight(), 400.0)))};
}

void DataTableView::relayout()
{
    // A widget column's sample sets the row height, so rows keep one height and scrolling
    // stays arithmetic.
    if (widgetRowHeight == 0 && !order.empty()) {
        for (const IndexedColumn &column : columns) {
            if (column.widget) {
                std::unique_ptr<QWidget> sample(column.widget(order.front()));
                if (sample) {
                    widgetRowHeight
                        = std::max(widgetRowHeight, double(sample->sizeHint().height()));
                }
            }
        }
    }
    const int page = std::max(1, viewport()->height());
    verticalScrollBar()->setPageStep(page);
    verticalScrollBar()->setSingleStep(int(rowHeight()));
    verticalScrollBar()->setRange(0, std::max(0, int(std::ceil(contentHeight())) - page));
    const std::vector<double> widths = columnWidths();
    const double v = verticalPadding(padding, theme());
    const double h = horizontalPadding(padding, theme());
    const int top = -scrollY();
    double x = 0;
    for (size_t i = 0; i < headers.size(); ++i) {
        headers[i]->setGeometry(QRectF(x, top, widths[i], headerHeight()).toAlignedRect());
        const bool sorts = columns[i].sorts();
        static_cast<HeaderCell *>(headers[i])
            ->updateMargins(v, h,
                sorts ? theme().spacing().xsmall
                        + statusSymbolBox(theme().typography().bodySmall().size)
                      : 0);
        x += widths[i];
    }
    syncWidgetCells();
    viewport()->update();
}

void DataTableView::clearWidgetCells()
{
    for (QWidget *cell : std::as_const(widgetCells)) {
        delete cell;
    }
    widgetCells.clear();
}

void DataTableView::syncWidgetCells()
{
    bool anyWidgets = false;
    for (const IndexedColumn &column : columns) {
        anyWidgets = anyWidgets || bool(column.widget);
    }
    if (!anyWidgets) {
        return;
    }
    // Measured once: they read fonts and lay the columns out, and a sync places dozens of cells.
    const double rh = rowHeight();
    const double header = headerHeight();
    const std::vector<double> widths = columnWidths();
    const double screen = viewport()->height();
    const double firstY = scrollY() - header - screen;
    const int first = std::max(0, int(std::floor(firstY / rh)));
    const int last
        = std::min(int(order.size()) - 1, int(std::ceil((scrollY() - header + 2 * screen) / rh)));
    for (auto it = widgetCells.begin(); it != widgetCells.end();) {
        const int position = int(it.key() >> 32);
        if (position < first || position > last) {
            delete it.value();
            it = widgetCells.erase(it);
        } else {
            ++it;
        }
    }
    const double v = verticalPadding(padding, theme());
    const double h = horizontalPadding(padding, theme());
    const double trailingPadding = theme().spacing().small;
    for (int position = first; position <= last; ++position) {
        for (size_t c = 0; c < columns.size(); ++c) {
            if (!columns[c].widget) {
                continue;
            }
            QWidget *&cell = widgetCells[cellKey(position, int(c))];
            if (!cell) {
                cell = columns[c].widget(order[size_t(position)]);
                if (!cell) {
                    widgetCells.remove(cellKey(position, int(c)));
                    continue;
                }
                cell->setParent(viewport());
                cell->show();
            }
            const double trailing = c + 1 == columns.size() ? trailingPadding : h;
            const QRectF area
                = cellRect(position, int(c), widths, header, rh).adjusted(h, v, -trailing, -v);
            QSize size = cell->sizeHint().boundedTo(area.size().toSize());
            if (cell->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag) {
                size.setWidth(int(area.width()));
            }
            double x = area.left();
            if (columns[c].alignment == CellAlignment::center) {
                x = area.left() + (area.width() - size.width()) / 2;
            } else if (columns[c].alignment == CellAlignment::trailing) {
                x = area.right() - size.width();
            }
            cell->setGeometry(
                QRectF(QPointF(x, area.top() + (area.height() - size.height()) / 2), QSizeF(size))
                    .toAlignedRect());
        }
    }
    // Header cells stay above rows that scroll under them.
    for (QWidget *header : headers) {
        header->raise();
    }
}

void DataTableView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    const Theme &current = theme();
    const double line = current.size().borderWidth.thin;
    const double radius = current.size().borderRadius.medium;
    const QRectF content(0, -scrollY(), viewport()->width(), contentHeight());
    QPainterPath clip;
    clip.addRoundedRect(content, radius, radius);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipPath(clip);
    painter.fillRect(content, current.bgColor.default_.toQColor());
    painter.setRenderHint(QPainter::Antialiasing, false);

    const std::vector<double> widths = columnWidths();
    const double rh = rowHeight();
    const double v = verticalPadding(padding, current);
    const double h = horizontalPadding(padding, current);
    const QRect dirty = event->rect();
    // Measured once: it reads fonts, and a frame paints dozens of rows.
    const double header = headerHeight();
    const int first = std::max(0, int(std::floor((dirty.top() + scrollY() - header) / rh)));
    const int last = std::min(
        int(order.size()) - 1, int(std::floor((dirty.bottom() + scrollY() - header) / rh)));
    painter.setFont(current.typography().bodyMedium().font());
    const QFontMetricsF metrics(painter.font());
    const QColor text = current.fgColor.default_.toQColor();
    const QColor separator = current.borderColor.default_.toQColor();
    for (int position = first; position <= last; ++position) {
        const double y = header + position * rh - scrollY();
        double x = 0;
        for (size_t c = 0; c < columns.size(); ++c) {
            const double w = widths[c];
            const bool lastColumn = c + 1 == columns.size();
            if (columns[c].text && !columns[c].widget) {
                const double trailing = lastColumn ? current.spacing().small : h;
                const QRectF area(x + h, y + v, w - h - trailing, rh - 2 * v);
                painter.setPen(text);
                painter.drawText(area, int(frameAlignment(columns[c].alignment)),
                    metrics.elidedText(
                        columns[c].text(order[size_t(position)]), Qt::ElideRight, area.width()));
            }
            if (!lastColumn) {
                painter.fillRect(QRectF(x + w - line, y, line, rh), separator);
            }
            x += w;
        }
        if (position + 1 < int(order.size())) {
            painter.fillRect(QRectF(0, y + rh - line, viewport()->width(), line), separator);
        }
    }
    painter.setClipping(false);
    painter.setRenderHint(QPainter::Antialiasing);
    Surface {Color::clear(), current.borderColor.default_, line, radius}.paint(painter, content);
}

void DataTableView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void DataTableView::scrollContentsBy(int, int)
{
    relayout();
}

void DataTableView::keyPressEvent(QKeyEvent *event)
{
    QScrollBar *bar = verticalScrollBar();
    switch (event->key()) {
    case Qt::Key_Home:
        bar->setValue(bar->minimum());
        return;
    case Qt::Key_End:
        bar->setValue(bar->maximum());
        return;
    case Qt::Key_PageUp:
        bar->triggerAction(QAbstractSlider::SliderPageStepSub);
        return;
    case Qt::Key_PageDown:
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        return;
    default:
        QAbstractScrollArea::keyPressEvent(event);
    }
}

void DataTableView::themeChanged()
{
    relayout();
}

} // namespace HUI
