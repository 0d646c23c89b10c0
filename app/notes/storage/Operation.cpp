/*
 * Maps operation types to their stored words and edit payloads to and from compact JSON. Writing
 * leaves out unset fields and reading leaves absent ones unset. decodeData() checks that the text
 * is a JSON object, then hands each member to its own reader, whose exceptions pass through.
 */
#include "app/notes/storage/Operation.h"

#include "app/notes/storage/JsonRead.h"

#include <QJsonDocument>

QString operationTypeRawValue(OperationType type)
{
    switch (type) {
    case OperationType::insert:
        return QStringLiteral("insert");
    case OperationType::update:
        return QStringLiteral("update");
    case OperationType::delete_:
        return QStringLiteral("delete");
    case OperationType::move:
        return QStringLiteral("move");
    }
    return {};
}

std::optional<OperationType> operationTypeFromRawValue(const QString &text)
{
    // Searching with the writer's own words keeps both directions in agreement. A new type must
    // join this list too, or its word reads as unknown; case matters.
    for (OperationType type : {OperationType::insert, OperationType::update, OperationType::delete_,
             OperationType::move}) {
        if (operationTypeRawValue(type) == text) {
            return type;
        }
    }
    return std::nullopt;
}

QByteArray OperationData::toJson() const
{
    QJsonObject object;
    if (block) {
        object.insert(QStringLiteral("block"), block->toJson());
    }
    if (content) {
        object.insert(QStringLiteral("content"), content->toJson());
    }
    // Tests presence, not value, so position 0 is written.
    if (position) {
        object.insert(QStringLiteral("position"), *position);
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

OperationData Operation::decodeData() const
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(dataJson.toUtf8(), &error);
    // Must come before the object check: a failed parse yields a null document, which would
    // otherwise be reported as a type mismatch.
    if (error.error != QJsonParseError::NoError) {
        throw NoteDecodingError(NoteDecodingError::Kind::dataCorrupted,
            QStringLiteral("The given data was not valid JSON: ") + error.errorString());
    }
    // Valid JSON with another root, such as [1], ends here.
    if (!document.isObject()) {
        throw NoteDecodingError(NoteDecodingError::Kind::typeMismatch,
            QStringLiteral("Expected to decode a dictionary of operation data."));
    }
    const QJsonObject object = document.object();
    OperationData data;
    if (!JsonRead::isAbsent(object, QStringLiteral("block"))) {
        data.block = Block::fromJson(object.value(QStringLiteral("block")));
    }
    if (!JsonRead::isAbsent(object, QStringLiteral("content"))) {
        data.content = BlockContent::fromJson(object.value(QStringLiteral("content")));
    }
    if (!JsonRead::isAbsent(object, QStringLiteral("position"))) {
        data.position = JsonRead::integer(object, QStringLiteral("position"));
    }
    return data;
}
