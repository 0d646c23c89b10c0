#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// A user's named text, inserted from the omnibar or, through its voice trigger, into a
// dictation.
struct TextSnippet
{
    QUuid id;
    QString name;
    // Empty or blank: the snippet has no voice trigger.
    QString voiceTrigger;
    QString expansionText;
    bool isEnabled = true;

    friend bool operator==(const TextSnippet &, const TextSnippet &) = default;

    bool hasVoiceTrigger() const;

    // The snippet feature's whitespace: the Unicode space separators and the horizontal tab.
    // Line breaks are kept.
    static bool isBlank(QChar c);
    static QString trimmed(const QString &text);

    // The stored document: a compact JSON array of objects with "id" (upper-case UUID), "name",
    // "voiceTrigger", "expansionText" and "isEnabled", in that order.
    // Fails only on text that cannot be written as UTF-8 (a lone surrogate).
    static std::optional<QByteArray> encodeList(
        const QList<TextSnippet> &snippets, QString *error = nullptr);
    // All five keys are required, "isEnabled" as a JSON Boolean; any fault fails the whole list.
    static std::optional<QList<TextSnippet>> decodeList(
        const QByteArray &data, QString *error = nullptr);
};
