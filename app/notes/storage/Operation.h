#pragma once

#include "app/notes/storage/Block.h"

#include <optional>

enum class OperationType { insert, update, delete_, move };

QString operationTypeRawValue(OperationType type);
std::optional<OperationType> operationTypeFromRawValue(const QString &text);

// An edit's payload; each field is optional.
struct OperationData
{
    std::optional<Block> block;
    std::optional<BlockContent> content;
    std::optional<qint64> position;

    QByteArray toJson() const;
};

// One entry of a note's operation log, replayed over the latest snapshot in timestamp order.
struct Operation
{
    QUuid id;
    OperationType opType = OperationType::insert;
    QUuid blockId;
    QString dataJson;
    QDateTime timestamp;

    // Throws NoteDecodingError on malformed JSON or a malformed member.
    OperationData decodeData() const;
};
