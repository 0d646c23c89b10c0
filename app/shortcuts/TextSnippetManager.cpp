/*
 * Holds the user's snippets in a StoredListValue that loads, edits and saves one list under the
 * textSnippets key. Each edit changes that list first and then goes through saveAndAnnounce, which
 * emits the signal, saves, and posts the app-wide notification. The filtered reads and the marker
 * expansion start from a list returned by value, so each works on one snapshot. Loading never
 * fails outward: an outcome other than a successful read leaves an empty list.
 */
#include "app/shortcuts/TextSnippetManager.h"

#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/UserDefaults.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QThread>

namespace {

// Canonically equivalent texts compare equal whatever their letter case.
QString comparable(const QString &text)
{
    // Composing first makes an E followed by a combining acute accent the single letter É, which
    // lowers to é just as a typed É does. Lower-casing can itself yield uncomposed text, hence the
    // second pass.
    return text.normalized(QString::NormalizationForm_C)
        .toLower()
        .normalized(QString::NormalizationForm_C);
}

} // namespace

TextSnippetManager &TextSnippetManager::shared()
{
    // The language runs this initializer once even when threads race here. The object is never
    // deleted, so callers during shutdown still find it.
    static TextSnippetManager *instance = [] {
        auto *manager = new TextSnippetManager(UserDefaults::standard());
        // The prompt builder may be the first user, on a request's thread.
        if (auto *app = QCoreApplication::instance(); app && manager->thread() != app->thread()) {
            // An object can only be pushed from the thread it lives in, and here that is still the
            // creating thread. Left there, its queued slot calls would depend on that thread's
            // event loop. With no application object it stays where it was made.
            manager->moveToThread(app->thread());
        }
        return manager;
    }();
    return *instance;
}

TextSnippetManager::TextSnippetManager(UserDefaults &defaults, QObject *parent)
    : QObject(parent)
    , defaults(defaults)
    , stored(defaults, userDefaultsKey, &TextSnippet::decodeList, &TextSnippet::encodeList)
{
    // The signal emitted by this load reaches nobody, since nothing can be connected before the
    // constructor returns. Owners read the list themselves after construction.
    loadSnippets();
}

QList<TextSnippet> TextSnippetManager::snippets() const
{
    return stored.items();
}

QList<TextSnippet> TextSnippetManager::enabledSnippets() const
{
    QList<TextSnippet> enabled;
    for (const TextSnippet &snippet : snippets()) {
        if (snippet.isEnabled) {
            enabled.append(snippet);
        }
    }
    return enabled;
}

QList<TextSnippet> TextSnippetManager::voiceSnippets() const
{
    QList<TextSnippet> voice;
    for (const TextSnippet &snippet : snippets()) {
        if (snippet.isEnabled && snippet.hasVoiceTrigger()) {
            voice.append(snippet);
        }
    }
    return voice;
}

void TextSnippetManager::setList(QList<TextSnippet> snippets)
{
    // Replaces the list without calling saveSnippets or posting changedNotification, so loading
    // does not look like an edit to the notification's observers.
    stored.set(std::move(snippets));
    emit snippetsChanged();
}

void TextSnippetManager::loadSnippets()
{
    using Outcome = StoredListValue<TextSnippet>::Loaded::Outcome;
    // After Read the stored value already holds the list and only the signal is due. Every other
    // outcome falls through to the empty list at the end.
    const auto loaded = stored.load();
    if (loaded.outcome == Outcome::Read) {
        emit snippetsChanged();
        return;
    }
    if (loaded.outcome == Outcome::KeptAside) {
        Log::line(QStringLiteral("Failed to decode text snippets: ") + loaded.error);
        // An empty list is shown; what the user had is kept aside.
        Log::line(QStringLiteral(
            "⚠️ [TextSnippetManager] Kept the unreadable text snippets under \"%1\"")
                      .arg(loaded.sideKey));
    }
    setList({});
}

void TextSnippetManager::saveSnippets()
{
    QString error;
    if (!stored.save(&error)) {
        Log::line(QStringLiteral("Failed to encode text snippets: ") + error);
    }
}

void TextSnippetManager::saveAndAnnounce()
{
    // Directly connected slots run before the save, while observers of the notification run after
    // it. A failed encode is logged and the notification still goes out.
    emit snippetsChanged();
    saveSnippets();
    NotificationCenter::shared().post(changedNotification);
}

void TextSnippetManager::addSnippet(const TextSnippet &snippet)
{
    stored.modify([&](QList<TextSnippet> &list) { list.append(snippet); });
    saveAndAnnounce();
}

void TextSnippetManager::updateSnippet(const TextSnippet &snippet)
{
    // The callback's bool comes back through modify. With an unknown id it is false, so nothing is
    // saved, signalled or posted.
    const bool found = stored.modify([&](QList<TextSnippet> &list) {
        auto it = std::find_if(list.begin(), list.end(),
            [&](const TextSnippet &existing) { return existing.id == snippet.id; });
        if (it == list.end()) {
            return false;
        }
        *it = snippet;
        return true;
    });
    if (found) {
        saveAndAnnounce();
    }
}

void TextSnippetManager::deleteSnippet(const QUuid &id)
{
    stored.modify([&](QList<TextSnippet> &list) {
        list.removeIf([&](const TextSnippet &snippet) { return snippet.id == id; });
    });
    saveAndAnnounce();
}

void TextSnippetManager::toggleSnippet(const QUuid &id)
{
    const bool found = stored.modify([&](QList<TextSnippet> &list) {
        auto it = std::find_if(
            list.begin(), list.end(), [&](const TextSnippet &snippet) { return snippet.id == id; });
        if (it == list.end()) {
            return false;
        }
        it->isEnabled = !it->isEnabled;
        return true;
    });
    if (found) {
        saveAndAnnounce();
    }
}

QString TextSnippetManager::expandVoiceSnippets(const QString &text) const
{
    // The capture needs at least one character and stops at the first closing parenthesis, so a
    // marker with empty parentheses is left in the text. In "<%voicesnippet( Sig )%>" it captures
    // " Sig ".
    static const QRegularExpression marker(
        QStringLiteral("<%VoiceSnippet\\(([^)]+)\\)%>"), QRegularExpression::CaseInsensitiveOption);
    // Every match is found in the input first, so a marker inside an inserted expansion text
    // stays as it is.
    QList<QRegularExpressionMatch> matches;
    for (auto it = marker.globalMatch(text); it.hasNext();) {
        matches.append(it.next());
    }
    if (matches.isEmpty()) {
        return text;
    }
    // Taken once, and only when there is a marker, so all markers in one text are resolved against
    // the same list.
    const QList<TextSnippet> voice = voiceSnippets();
    QString result = text;
    // Last to first, so the earlier matches' positions stay valid in the result.
    for (auto it = matches.crbegin(); it != matches.crend(); ++it) {
        const QString trigger = TextSnippet::trimmed(it->captured(1));
        const QString wanted = comparable(trigger);
        // The fallback keeps the trigger's words when no snippet matches: an unmatched " Sig "
        // becomes "Sig". A marker holding only spaces is removed, because its trimmed trigger is
        // empty.
        QString replacement = trigger;
        for (const TextSnippet &snippet : voice) {
            if (comparable(snippet.voiceTrigger) == wanted) {
                replacement = snippet.expansionText;
                break;
            }
        }
        result.replace(it->capturedStart(0), it->capturedLength(0), replacement);
    }
    return result;
}
