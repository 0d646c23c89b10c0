// The AI-shortcut and snippet lists the settings file holds.
#include "FuzzSupport.h"

#include "app/shortcuts/AIShortcut.h"
#include "app/shortcuts/TextSnippet.h"

namespace {
// A list that was read is written back on the next change and must read back as itself.
template<typename T>
void roundTrip(const QByteArray &input)
{
    const std::optional<QList<T>> list = T::decodeList(input);
    if (!list) {
        return;
    }
    const std::optional<QByteArray> stored = T::encodeList(*list);
    if (!stored) {
        // Only a lone surrogate (a JSON escape) cannot be written, which the store reports.
        return;
    }
    if (T::decodeList(*stored) != list) {
        qFatal("a stored list does not read back as itself");
    }
}
} // namespace

TAVRIN_FUZZ_TARGET(shortcut_lists)
{
    fuzz::Reader reader(input);
    const bool snippets = reader.flag();
    const QByteArray document = reader.rest();
    if (snippets) {
        roundTrip<TextSnippet>(document);
    } else {
        roundTrip<AIShortcut>(document);
        for (const AIShortcut &shortcut :
            AIShortcut::decodeList(document).value_or(QList<AIShortcut> {})) {
            (void)shortcut.filledPrompt(QStringLiteral("{{selectedText}} text"));
        }
    }
}
