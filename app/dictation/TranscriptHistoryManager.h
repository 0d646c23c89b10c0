#pragma once

#include "app/dictation/TranscriptItem.h"

#include <QList>
#include <QObject>
#include <QVariant>

class UserDefaults;

// Every completed dictation, newest first, at most 1000, stored as one JSON array (data) under
// "transcriptHistory". Main thread only.
class TranscriptHistoryManager : public QObject
{
    Q_OBJECT
public:
    static inline const QString storageKey = QStringLiteral("transcriptHistory");
    // Where stored history that could not be read is kept before the list is next saved.
    static inline const QString unreadableKey = QStringLiteral("transcriptHistory.unreadable");
    static constexpr int maxHistoryItems = 1000;

    // Over UserDefaults::standard(), created (and loaded) on first use.
    static TranscriptHistoryManager &shared();

    // Loads at once; defaults must outlive the store.
    explicit TranscriptHistoryManager(UserDefaults &defaults, QObject *parent = nullptr);

    const QList<TranscriptItem> &transcripts() const { return list; }

    void add(const TranscriptItem &item);
    // Removes every item with the item's id, and its recording file.
    void delete_(const TranscriptItem &item);
    void update(const QUuid &id, const QString &text);
    void clearAll();
    void load();
    void save();
    QList<TranscriptItem> search(const QString &query) const;

    // The recording's canonical path when it is an existing audio file inside Recordings: the
    // only files the history plays, shows, transcribes again or deletes.
    static std::optional<QString> ownRecordingPath(const std::optional<QUrl> &url);

signals:
    void transcriptsChanged();

private:
    void setList(QList<TranscriptItem> items);
    void removeRecording(const std::optional<QUrl> &url);

    UserDefaults &defaults;
    QList<TranscriptItem> list;
    // The stored value that did not decode, until it is kept aside.
    QVariant unreadable;
};
