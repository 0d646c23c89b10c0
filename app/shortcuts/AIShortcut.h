#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// A user's named prompt that transforms selected text through the AI service.
struct AIShortcut
{
    // Where the text to transform goes in promptTemplate.
    static inline const QString placeholder = QStringLiteral("{{selectedText}}");

    QUuid id;
    QString name;
    QString promptTemplate;
    QString emoji;
    // The AI model to use instead of the default transform model.
    std::optional<QString> modelOverrideId;

    friend bool operator==(const AIShortcut &, const AIShortcut &) = default;

    // The user message sent for this shortcut: every placeholder in the template, and only those,
    // replaced by text. A template without the placeholder comes back unchanged.
    QString filledPrompt(const QString &text) const;

    // The stored document: a compact JSON array of objects with "id" (upper-case UUID), "name",
    // "promptTemplate", "emoji" and, when present, "modelOverrideId", in that order.
    // Fails only on text that cannot be written as UTF-8 (a lone surrogate).
    static std::optional<QByteArray> encodeList(
        const QList<AIShortcut> &shortcuts, QString *error = nullptr);
    // Any fault (bad JSON, a missing or mistyped required key, an id that is no UUID) fails the
    // whole list. A missing or null "modelOverrideId" reads as none; other keys are ignored.
    static std::optional<QList<AIShortcut>> decodeList(
        const QByteArray &data, QString *error = nullptr);
};
