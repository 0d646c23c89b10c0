#pragma once

#include "app/notes/storage/NotesError.h"

#include <QDateTime>
#include <QJsonObject>
#include <QUuid>

// Strict reads of the note file's JSON: a missing key or a value of the wrong kind throws
// NoteDecodingError, as a typed decoder would.
namespace JsonRead {
QJsonObject object(const QJsonValue &value, const QString &what);
QString string(const QJsonObject &object, const QString &key);
QUuid uuid(const QJsonObject &object, const QString &key);
QDateTime date(const QJsonObject &object, const QString &key);
qint64 integer(const QJsonObject &object, const QString &key);
// Absent or null → nothing.
bool isAbsent(const QJsonObject &object, const QString &key);
} // namespace JsonRead
