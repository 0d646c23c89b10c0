#include "HaldenKit/Components/CounterLabel.h"

#include "HaldenKit/Components/Surface.h"
#include "HaldenKit/Components/Text.h"
#include "HaldenKit/Theme/BaseSize.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace HUI {

CounterLabel::CounterLabel(const QString &count, QWidget *parent)
    : QWidget(parent), ThemeClient(this)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCount(count);
}

CounterLabel::CounterLabel(qint64 count, QWidget *parent)
    : CounterLabel(QString::number(count), parent)
{
}

CounterLabel &CounterLabel::variant(CounterLabelVariant variant)
{
    variantCase = variant;
    update();
    return *this;
}

void CounterLabel::setCount(const QString &count)
{
    countText = count;
    setAccessibleName(QStringLiteral("(%1)").arg(count));
    updateGeometry();
    update();
}

QFont CounterLabel::textFont() const
{
    return uiFont(theme().typography().bodySmall().size, FontWeight::semibold);
}

Color CounterLabel::foregroundColor() const
{
    return variantCase == CounterLabelVariant::primary ? theme().fgColor.onEmphasis
                                                       : theme().fgColor.default_;
}

Color CounterLabel::backgroundColor() const
{
    const CounterTokens &counter = theme().components.counter;
    return variantCase == CounterLabelVariant::primary ? counter.bgColor.emphasis
                                                       : counter.bgColor.muted;
}

Color CounterLabel::borderColor() const
{
    return theme().components.counter.borderColor;
}

QSize CounterLabel::sizeHint() const
{
    if (countText.isEmpty()) {
        return {0, 0};
    }
    const QFontMetricsF metrics(textFont());
    return {int(std::ceil(metrics.horizontalAdvance(countText) + 2 * BaseSize::s6)),
        int(std::ceil(metrics.height() + 2 * BaseSize::s2))};
}

void CounterLabel::paintEvent(QPaintEvent *)
{
    if (countText.isEmpty()) {
        return;
    }
    QPainter painter(this);
    Surface {backgroundColor(), borderColor(), theme().size().borderWidth.thin,
        theme().size().borderRadius.full}
        .paint(painter, rect());
    painter.setFont(textFont());
    painter.setPen(foregroundColor().toQColor());
    painter.drawText(rect(), Qt::AlignCenter, countText);
}

} // namespace HUI
