#pragma once

#include <QMap>
#include <QString>
#include <QUuid>

#include <optional>

// A note's text as the editor hands it over: UTF-16 text with U+FFFC at each attachment and,
// for identified ones, the attachment's id at that position. No fonts or colours: blocks store
// plain text and the theme colours it.
struct AttributedText
{
    static constexpr QChar attachmentCharacter = QChar(0xFFFC);

    QString text;
    // position of an attachment character → its id
    QMap<qsizetype, QUuid> attachmentIds;

    qsizetype length() const { return text.size(); }
    bool isEmpty() const { return text.isEmpty(); }
    std::optional<QUuid> attachmentIdAt(qsizetype position) const;
    // Every attachment character, identified or not, front to back.
    QList<qsizetype> attachmentPositions() const;

    void append(const QString &plain);
    void appendAttachment(const QUuid &id);

    bool operator==(const AttributedText &other) const = default;
};
