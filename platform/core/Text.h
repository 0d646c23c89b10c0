#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>

namespace Text {
// Removes spaces and tabs at both ends and nothing else: line breaks are content here.
QString trimSpacesAndTabs(QStringView text);
// User-perceived characters (grapheme clusters): how log lines give the length of a text.
qsizetype characterCount(const QString &text);
// The JSON number as an integer when it is one exactly (and within double's exact range).
std::optional<qint64> exactInteger(const QJsonValue &value);
// The number truncated towards zero, held at the ends of qint64's range (not-a-number is 0):
// a plain conversion of a value beyond the range is undefined behaviour.
qint64 saturatingInteger(double number);
} // namespace Text
