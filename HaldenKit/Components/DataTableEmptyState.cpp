#include "HaldenKit/Components/DataTableEmptyState.h"

#include "HaldenKit/Components/Icon.h"
#include "HaldenKit/Components/StatusStyle.h"
#include "HaldenKit/Components/Surface.h"

#include <QPainter>

#include <cmath>

namespace HUI {

DataTableEmptyState::DataTableEmptyState(
    const QString &message, std::optional<QString> icon, QWidget *parent)
    : QWidget(parent), ThemeClient(this), text(message), symbol(std::move(icon))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize DataTableEmptyState::sizeHint() const
{
    const Theme &current = theme();
    const QFontMetricsF metrics(current.typography().bodyMedium().font());
    double height = metrics.height() + 2 * current.spacing().xxlarge;
    if (symbol) {
        height
            += statusSymbolBox(current.typography().titleLarge().size) + current.spacing().medium;
    }
    return {int(std::ceil(metrics.horizontalAdvance(text) + 2 * current.spacing().xxlarge)),
        int(std::ceil(height))};
}

QSize DataTableEmptyState::minimumSizeHint() const
{
    return {0, sizeHint().height()};
}

void DataTableEmptyState::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme &current = theme();
    Surface {current.bgColor.default_, current.borderColor.default_,
        current.size().borderWidth.thin, current.size().borderRadius.medium}
        .paint(painter, QRectF(rect()));
    const double padding = current.spacing().xxlarge;
    double y = padding;
    const QColor muted = current.fgColor.muted.toQColor();
    if (symbol) {
        const double size = current.typography().titleLarge().size;
        const double box = statusSymbolBox(size);
        paintSymbol(painter, QRectF((width() - box) / 2, y, box, box), *symbol, size, muted);
        y += box + current.spacing().medium;
    }
    painter.setFont(current.typography().bodyMedium().font());
    painter.setPen(muted);
    const QFontMetricsF metrics(painter.font());
    painter.drawText(QRectF(padding, y, width() - 2 * padding, metrics.height()), Qt::AlignCenter,
        metrics.elidedText(text, Qt::ElideRight, width() - 2 * padding));
}

} // namespace HUI
