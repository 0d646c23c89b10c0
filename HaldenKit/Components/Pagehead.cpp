/*
 * Sets one optional content widget in a band and paints a rule below it, both placed from the
 * theme's spacing.large.
 */
#include "HaldenKit/Components/Pagehead.h"

#include <QPainter>
#include <QVBoxLayout>

namespace HUI {

Pagehead::Pagehead(QWidget *content, QWidget *parent) : ThemedWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setSpacing(0);
    if (content) {
        column->addWidget(content, 0, Qt::AlignLeft | Qt::AlignTop);
    } else {
        column->addStretch(1);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    themeChanged();
}

QRectF Pagehead::ruleRect() const
{
    const Theme &t = theme();
    const double line = t.size().borderWidth.thin;
    return {0, height() - t.spacing().large - line, double(width()), line};
}

void Pagehead::themeChanged()
{
    const int large = qRound(theme().spacing().large);
    layout()->setContentsMargins(0, large, 0, 2 * large);
}

void Pagehead::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(ruleRect(), theme().borderColor.default_.toQColor());
}

} // namespace HUI
