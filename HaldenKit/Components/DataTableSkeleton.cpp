#include "HaldenKit/Components/DataTableSkeleton.h"

#include "HaldenKit/Components/Surface.h"
#include "HaldenKit/Theme/BaseSize.h"
#include "HaldenKit/Theme/ReduceMotion.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace HUI {

namespace {
constexpr double slide = 300;
constexpr int slideMs = 1500;
} // namespace

double dataTableSkeletonHeight(int columns, int rows, CellPadding padding, const Theme &theme)
{
    if (columns <= 0) {
        return 0;
    }
    const double v = verticalPadding(padding, theme);
    return (BaseSize::s20 + 2 * v) + std::max(0, rows) * (BaseSize::s16 + 2 * v);
}

DataTableSkeleton::DataTableSkeleton(
    int columns, int rows, CellPadding cellPadding, QWidget *parent)
    : QWidget(parent)
    , ThemeClient(this)
    , columns(std::max(0, columns))
    , rows(std::max(0, rows))
    , padding(cellPadding)
    , highlight(new QVariantAnimation(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    highlight->setStartValue(0.0);
    highlight->setEndValue(slide);
    highlight->setDuration(slideMs);
    highlight->setLoopCount(-1);
    connect(highlight, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

double DataTableSkeleton::phase() const
{
    return highlight->state() == QAbstractAnimation::Stopped ? 0.0
                                                             : highlight->currentValue().toDouble();
}

QSize DataTableSkeleton::sizeHint() const
{
    return {300, int(std::ceil(dataTableSkeletonHeight(columns, rows, padding, theme())))};
}

QSize DataTableSkeleton::minimumSizeHint() const
{
    return {0, sizeHint().height()};
}

void DataTableSkeleton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const Theme &current = theme();
    const double v = verticalPadding(padding, current);
    const double h = horizontalPadding(padding, current);
    const double radius = current.size().borderRadius.medium;
    const double line = current.size().borderWidth.thin;
    const QRectF panel(0, 0, width(), dataTableSkeletonHeight(columns, rows, padding, current));
    if (panel.height() <= 0) {
        return;
    }
    QPainterPath clip;
    clip.addRoundedRect(panel, radius, radius);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipPath(clip);
    painter.fillRect(panel, current.bgColor.default_.toQColor());
    const double header = BaseSize::s20 + 2 * v;
    painter.fillRect(QRectF(0, 0, width(), header), current.bgColor.muted.toQColor());
    const double share = double(width()) / columns;
    const Surface bar {
        current.bgColor.muted.opacity(0.5), Color::clear(), 0, current.size().borderRadius.small};
    const double rowHeight = BaseSize::s16 + 2 * v;
    for (int r = 0; r < rows; ++r) {
        const double y = header + r * rowHeight;
        for (int c = 0; c < columns; ++c) {
            bar.paint(painter, QRectF(c * share + h, y + v, share - 2 * h, BaseSize::s16));
        }
        painter.fillRect(
            QRectF(0, y + rowHeight - line, width(), line), current.borderColor.muted.toQColor());
    }
    // The highlight: clear → white at 0.3 → clear across the panel's width, moved by the phase.
    const double offset = phase();
    QLinearGradient gradient(offset, 0, offset + width(), 0);
    gradient.setColorAt(0, QColor(255, 255, 255, 0));
    gradient.setColorAt(0.5, QColor::fromRgbF(1, 1, 1, 0.3f));
    gradient.setColorAt(1, QColor(255, 255, 255, 0));
    painter.fillRect(QRectF(offset, 0, width(), panel.height()).intersected(panel), gradient);
    painter.setClipping(false);
    Surface {Color::clear(), current.borderColor.default_, line, radius}.paint(painter, panel);
}

void DataTableSkeleton::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!animationsFrozen()) {
        highlight->start();
    }
}

void DataTableSkeleton::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    highlight->stop();
}

} // namespace HUI
