#pragma once

#include "app/shortcuts/StoredList.h"
#include "app/shortcuts/TextSnippet.h"

#include <QList>
#include <QObject>

// The user's text snippets, kept as one JSON document under "textSnippets". Edited on the main
// thread; the reads (snippets, enabledSnippets, voiceSnippets, expandVoiceSnippets) are safe from
// any thread, since the transcription reads them from its own task.
class TextSnippetManager : public QObject
{
    Q_OBJECT
public:
    static inline const QString userDefaultsKey = QStringLiteral("textSnippets");
    // Posted (no object, no user info) after every add, update, delete and toggle.
    static inline const QString changedNotification = QStringLiteral("textSnippetsChanged");

    // The process-wide store over UserDefaults::standard(), created on first use.
    static TextSnippetManager &shared();

    // Loads at once from defaults, which must outlive the store.
    explicit TextSnippetManager(UserDefaults &defaults, QObject *parent = nullptr);

    QList<TextSnippet> snippets() const;
    // Enabled snippets, in list order.
    QList<TextSnippet> enabledSnippets() const;
    // Enabled snippets with a voice trigger, in list order, triggers as stored.
    QList<TextSnippet> voiceSnippets() const;

    void loadSnippets();
    void saveSnippets();

    void addSnippet(const TextSnippet &snippet);
    // Replaces the first snippet with the same id; an unknown id does nothing.
    void updateSnippet(const TextSnippet &snippet);
    // Removes every snippet with the id; saves and posts also when none matched.
    void deleteSnippet(const QUuid &id);
    // Inverts isEnabled of the first snippet with the id; an unknown id does nothing.
    void toggleSnippet(const QUuid &id);

    // Replaces every "<%VoiceSnippet(trigger)%>" marker (any letter case) by the expansion text
    // of the first voice snippet whose trigger matches, or by the trimmed trigger itself.
    // A text without markers comes back unchanged.
    QString expandVoiceSnippets(const QString &text) const;

signals:
    void snippetsChanged();

private:
    void setList(QList<TextSnippet> snippets);
    void saveAndAnnounce();

    UserDefaults &defaults;
    StoredListValue<TextSnippet> stored;
};
