#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// How reply bodies and user texts appear in errors and log lines.
namespace ReplyText {
// The bytes as text when they are valid UTF-8, else none.
std::optional<QString> utf8(const QByteArray &bytes);
// A reply body as a log line shows it: at most a few kilobytes, the rest counted in bytes.
QString logExcerpt(const QString &text);
// User-perceived characters (grapheme clusters), as lengths are logged.
qsizetype characterCount(const QString &text);
} // namespace ReplyText
