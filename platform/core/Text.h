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
} // namespace Text
