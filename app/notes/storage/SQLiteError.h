#pragma once

#include "app/notes/storage/NotesError.h"

// A failure of the SQLite connection wrapper, carrying SQLite's own message.
class SQLiteError : public NotesError
{
public:
    enum class Kind { openFailed, prepareFailed, executeFailed, bindFailed, queryFailed };

    SQLiteError(Kind kind, QString message);

    Kind kind() const { return kindValue; }
    const QString &message() const { return text; }
    // The prefix of the case followed directly by the message.
    QString description() const override;

    static QString prefix(Kind kind);

private:
    Kind kindValue;
    QString text;
};
