/*
 * Converts snippet lists to and from their stored JSON and decides whether a snippet has a usable
 * voice trigger. Encoding and decoding go through the StoredList helpers and give up on the whole
 * list at the first fault. Trimming serves the trigger test only here: stored texts keep their
 * surrounding blanks in both directions.
 */
#include "app/shortcuts/TextSnippet.h"

#include "app/shortcuts/StoredList.h"

#include <QJsonObject>

// Line breaks are control characters, not space separators, so they do not count as blank; a
// no-break space does.
bool TextSnippet::isBlank(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

// Tab, space, hi, space, newline becomes hi, space, newline, because the newline stops the scan
// from the end. For all-blank text begin reaches end, the second loop does not run and the result
// is empty.
QString TextSnippet::trimmed(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text.at(begin))) {
        ++begin;
    }
    while (end > begin && isBlank(text.at(end - 1))) {
        --end;
    }
    return text.mid(begin, end - begin);
}

// A trigger of only spaces or tabs counts as none.
bool TextSnippet::hasVoiceTrigger() const
{
    return !trimmed(voiceTrigger).isEmpty();
}

std::optional<QByteArray> TextSnippet::encodeList(
    const QList<TextSnippet> &snippets, QString *error)
{
    QByteArray out("[");
    for (const TextSnippet &snippet : snippets) {
        if (out.size() > 1) {
            out += ',';
        }
        out += '{';
        if (!StoredList::appendMember(out, "id", StoredList::uuidText(snippet.id), error)
            || !StoredList::appendMember(out, "name", snippet.name, error)
            || !StoredList::appendMember(out, "voiceTrigger", snippet.voiceTrigger, error)
            || !StoredList::appendMember(out, "expansionText", snippet.expansionText, error)) {
            return std::nullopt;
        }
        // This overload returns nothing, as a Boolean has no text that could be invalid.
        StoredList::appendMember(out, "isEnabled", snippet.isEnabled);
        out += '}';
    }
    out += ']';
    return out;
}

std::optional<QList<TextSnippet>> TextSnippet::decodeList(const QByteArray &data, QString *error)
{
    const auto array = StoredList::parseArray(data, error);
    if (!array) {
        return std::nullopt;
    }
    QList<TextSnippet> snippets;
    for (int i = 0; i < array->size(); ++i) {
        const QJsonObject object = array->at(i).toObject();
        const auto id = StoredList::requiredId(object, i, error);
        if (!id) {
            return std::nullopt;
        }
        const auto name = StoredList::requiredString(object, "name", i, error);
        const auto trigger
            = name ? StoredList::requiredString(object, "voiceTrigger", i, error) : std::nullopt;
        // Skipped once an earlier member failed, so error keeps the first fault and one test
        // covers all three strings.
        const auto expansion = trigger
            ? StoredList::requiredString(object, "expansionText", i, error)
            : std::nullopt;
        if (!expansion) {
            return std::nullopt;
        }
        const QJsonValue enabled = object.value(QLatin1String("isEnabled"));
        // The flag is required and has no default: a missing key, null, 1 or the text "true" fails
        // the whole list.
        if (!enabled.isBool()) {
            if (error) {
                *error = enabled.isUndefined()
                    ? QStringLiteral("element %1: key \"isEnabled\" not found").arg(i)
                    : QStringLiteral("element %1: \"isEnabled\" is not a Boolean").arg(i);
            }
            return std::nullopt;
        }
        snippets.append(TextSnippet {*id, *name, *trigger, *expansion, enabled.toBool()});
    }
    return snippets;
}
