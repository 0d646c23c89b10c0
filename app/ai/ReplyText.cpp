#include "app/ai/ReplyText.h"

#include "platform/core/Text.h"

#include <QStringDecoder>

std::optional<QString> ReplyText::utf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError()) {
        return std::nullopt;
    }
    return text;
}

QString ReplyText::logExcerpt(const QString &text)
{
    constexpr qsizetype limit = 4096;
    if (text.size() <= limit) {
        return text;
    }
    return text.left(limit) + QStringLiteral("… (%1 bytes in all)").arg(text.toUtf8().size());
}

qsizetype ReplyText::characterCount(const QString &text)
{
    return Text::characterCount(text);
}
