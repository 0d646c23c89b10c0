#include "HaldenKit/Components/TextGlyphs.h"

#include "HaldenKit/Components/PreparedText.h"
#include "HaldenKit/Components/Text.h"

#include <QFontMetricsF>
#include <QImage>
#include <QList>
#include <QPainter>

#include <cmath>

namespace HUI {

void prepareGlyphs(const Text &text)
{
    QFont font = text.resolvedFont();
    font.setUnderline(text.resolvedUnderline());
    // A few fonts: the emoji sizes of a pane or two.
    static QList<QFont> kept;
    if (kept.size() < 32 && !kept.contains(font)) {
        kept.append(font);
    }
    QString single = text.shownText();
    single.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const auto line = PreparedText::line(single, font);
    const QFontMetricsF metrics(font);
    QImage scratch(qBound(1, int(std::ceil(line->advance())), 4096),
        qMax(1, int(std::ceil(metrics.height()))), QImage::Format_ARGB32_Premultiplied);
    scratch.fill(Qt::transparent);
    QPainter painter(&scratch);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    painter.setPen(text.resolvedColor().toQColor());
    line->drawLine(painter, QPointF(0, metrics.ascent()));
}

} // namespace HUI
