/*
 * Describes a SQLite failure as a prefix for the failed step plus the message. The constructor
 * replaces an empty message, so a description does not stop at the prefix.
 */
#include "app/notes/storage/SQLiteError.h"

// Emptiness is tested before the move, which happens only in the branch that keeps the message.
SQLiteError::SQLiteError(Kind kind, QString message)
    : kindValue(kind)
    , text(message.isEmpty() ? QStringLiteral("Unknown SQLite error") : std::move(message))
{
}

QString SQLiteError::prefix(Kind kind)
{
    switch (kind) {
    case Kind::openFailed:
        return QStringLiteral("Failed to open database: ");
    case Kind::prepareFailed:
        return QStringLiteral("Failed to prepare statement: ");
    case Kind::executeFailed:
        return QStringLiteral("Failed to execute statement: ");
    case Kind::bindFailed:
        return QStringLiteral("Failed to bind parameter: ");
    case Kind::queryFailed:
        return QStringLiteral("Query failed: ");
    }
    return {};
}

QString SQLiteError::description() const
{
    return prefix(kindValue) + text;
}
