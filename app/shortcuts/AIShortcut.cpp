/*
 * Fills prompt templates and converts shortcut lists to and from their stored JSON. Encoding
 * writes the text by hand through StoredList::appendMember, while decoding lets
 * StoredList::parseArray check the outer shape and then reads each object. Both directions are all
 * or nothing: the first fault ends the work and no partial list is returned.
 */
#include "app/shortcuts/AIShortcut.h"

#include "app/shortcuts/StoredList.h"

#include <QJsonObject>

QString AIShortcut::filledPrompt(const QString &text) const
{
    // One pass over the template: a placeholder inside text is not replaced again.
    return QString(promptTemplate).replace(placeholder, text);
}

std::optional<QByteArray> AIShortcut::encodeList(const QList<AIShortcut> &shortcuts, QString *error)
{
    QByteArray out("[");
    for (const AIShortcut &shortcut : shortcuts) {
        // A size of 1 means only the opening bracket is there, so the first element gets no comma.
        if (out.size() > 1) {
            out += ',';
        }
        out += '{';
        // The chain stops at the first member that fails, so error describes that one. An absent
        // override writes no key.
        if (!StoredList::appendMember(out, "id", StoredList::uuidText(shortcut.id), error)
            || !StoredList::appendMember(out, "name", shortcut.name, error)
            || !StoredList::appendMember(out, "promptTemplate", shortcut.promptTemplate, error)
            || !StoredList::appendMember(out, "emoji", shortcut.emoji, error)
            || (shortcut.modelOverrideId
                && !StoredList::appendMember(
                    out, "modelOverrideId", *shortcut.modelOverrideId, error))) {
            return std::nullopt;
        }
        out += '}';
    }
    out += ']';
    return out;
}

std::optional<QList<AIShortcut>> AIShortcut::decodeList(const QByteArray &data, QString *error)
{
    const auto array = StoredList::parseArray(data, error);
    if (!array) {
        return std::nullopt;
    }
    QList<AIShortcut> shortcuts;
    for (int i = 0; i < array->size(); ++i) {
        const QJsonObject object = array->at(i).toObject();
        const auto id = StoredList::requiredId(object, i, error);
        if (!id) {
            return std::nullopt;
        }
        const auto name = StoredList::requiredString(object, "name", i, error);
        // Each read runs only if the one before succeeded, so the first fault's message is not
        // overwritten and testing emoji covers all three.
        const auto prompt
            = name ? StoredList::requiredString(object, "promptTemplate", i, error) : std::nullopt;
        const auto emoji
            = prompt ? StoredList::requiredString(object, "emoji", i, error) : std::nullopt;
        if (!emoji) {
            return std::nullopt;
        }
        AIShortcut shortcut {*id, *name, *prompt, *emoji, std::nullopt};
        const QJsonValue model = object.value(QLatin1String("modelOverrideId"));
        // An empty string still counts as an override; a number such as 5 fails the list.
        if (model.isString()) {
            shortcut.modelOverrideId = model.toString();
        } else if (!model.isUndefined() && !model.isNull()) {
            if (error) {
                *error = QStringLiteral("element %1: \"modelOverrideId\" is not a string").arg(i);
            }
            return std::nullopt;
        }
        shortcuts.append(shortcut);
    }
    return shortcuts;
}
