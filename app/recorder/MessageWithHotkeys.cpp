#include "app/recorder/MessageWithHotkeys.h"

#include "HaldenKit/Components/Text.h"
#include "HaldenKit/Theme/Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRegularExpression>

QList<MessageWithHotkeys::MessagePart> MessageWithHotkeys::parts(const QString &message)
{
    static const QRegularExpression pattern(QStringLiteral("\\[key:([^\\]]+)\\]"));
    QList<MessagePart> result;
    qsizetype position = 0;
    QRegularExpressionMatchIterator matches = pattern.globalMatch(message);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        if (match.capturedStart() > position) {
            result.append({message.mid(position, match.capturedStart() - position), false});
        }
        result.append({match.captured(1), true});
        position = match.capturedEnd();
    }
    if (position < message.size()) {
        result.append({message.mid(position), false});
    }
    return result;
}

QFont MessageWithHotkeys::plainFont(const Theme &theme)
{
    return HUI::tokenForSize(theme, HUI::TextSize::medium).font();
}

QFont MessageWithHotkeys::hotkeyFont(const Theme &theme)
{
    TypographyToken token = HUI::tokenForSize(theme, HUI::TextSize::medium);
    token.weight = FontWeight::semibold;
    return token.font();
}

QSizeF MessageWithHotkeys::naturalSize(const QString &message, const Theme &theme)
{
    const QFontMetricsF plain(plainFont(theme));
    const QFontMetricsF key(hotkeyFont(theme));
    double width = 0;
    for (const MessagePart &part : parts(message)) {
        width += (part.isHotkey ? key : plain).horizontalAdvance(part.text);
    }
    return {width, std::max(plain.height(), key.height())};
}

void MessageWithHotkeys::paint(QPainter &painter, const QPointF &origin, const QString &message,
    const Theme &theme, const QColor &color)
{
    const QFont plain = plainFont(theme);
    const QFont key = hotkeyFont(theme);
    const double lineHeight = std::max(QFontMetricsF(plain).height(), QFontMetricsF(key).height());
    painter.save();
    painter.setPen(color);
    double x = origin.x();
    for (const MessagePart &part : parts(message)) {
        const QFont &font = part.isHotkey ? key : plain;
        const QFontMetricsF metrics(font);
        painter.setFont(font);
        // Parts share one centre line.
        const double baseline = origin.y() + (lineHeight - metrics.height()) / 2 + metrics.ascent();
        painter.drawText(QPointF(x, baseline), part.text);
        x += metrics.horizontalAdvance(part.text);
    }
    painter.restore();
}
