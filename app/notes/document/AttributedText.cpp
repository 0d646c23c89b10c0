#include "app/notes/document/AttributedText.h"

std::optional<QUuid> AttributedText::attachmentIdAt(qsizetype position) const
{
    const auto it = attachmentIds.constFind(position);
    if (it == attachmentIds.constEnd() || position >= text.size()
        || text.at(position) != attachmentCharacter)
        return std::nullopt;
    return *it;
}

QList<qsizetype> AttributedText::attachmentPositions() const
{
    QList<qsizetype> positions;
    for (qsizetype i = text.indexOf(attachmentCharacter); i >= 0;
         i = text.indexOf(attachmentCharacter, i + 1))
        positions.append(i);
    return positions;
}

void AttributedText::append(const QString &plain)
{
    text += plain;
}

void AttributedText::appendAttachment(const QUuid &id)
{
    attachmentIds.insert(text.size(), id);
    text += attachmentCharacter;
}
