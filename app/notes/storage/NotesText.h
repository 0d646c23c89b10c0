#pragma once

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

// The text forms the notes storage writes: dates as "2024-05-01T12:00:00Z" (UTC, whole seconds,
// zone letter Z) and UUIDs as canonical upper-case hyphenated text.
namespace NotesText {
QString formatDate(const QDateTime &date);
// Only the exact form above; Qt's ISO parser also takes fractions, offsets and short forms.
std::optional<QDateTime> parseDate(QStringView text);
QString formatUUID(const QUuid &id);
// 36 characters, hyphenated, either case; no braces.
std::optional<QUuid> parseUUID(QStringView text);
} // namespace NotesText
