#include "app/dictation/TranscriptHistoryManager.h"

#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/core/UserDefaults.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

bool hasAudioSuffix(const QString &path)
{
    static const QStringList suffixes {QStringLiteral("wav"), QStringLiteral("opus"),
        QStringLiteral("ogg"), QStringLiteral("m4a")};
    return suffixes.contains(QFileInfo(path).suffix().toLower());
}

} // namespace

TranscriptHistoryManager &TranscriptHistoryManager::shared()
{
    static auto *instance = new TranscriptHistoryManager(UserDefaults::standard());
    return *instance;
}

TranscriptHistoryManager::TranscriptHistoryManager(UserDefaults &defaults, QObject *parent)
    : QObject(parent), defaults(defaults)
{
    load();
}

void TranscriptHistoryManager::setList(QList<TranscriptItem> items)
{
    list = std::move(items);
    emit transcriptsChanged();
}

void TranscriptHistoryManager::add(const TranscriptItem &item)
{
    QList<TranscriptItem> items = list;
    items.prepend(item);
    if (items.size() > maxHistoryItems) {
        items.resize(maxHistoryItems);
    }
    setList(std::move(items));
    save();
}

void TranscriptHistoryManager::delete_(const TranscriptItem &item)
{
    QList<TranscriptItem> items = list;
    items.removeIf([&](const TranscriptItem &each) { return each.id == item.id; });
    if (items.size() != list.size()) {
        setList(std::move(items));
    }
    removeRecording(item.audioFileURL);
    save();
}

void TranscriptHistoryManager::update(const QUuid &id, const QString &text)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list[i].id == id) {
            QList<TranscriptItem> items = list;
            TranscriptItem edited = items[i];
            edited.transcriptionText = text;
            edited.wordCount = TranscriptItem::countWords(text);
            items[i] = edited;
            setList(std::move(items));
            save();
            return;
        }
    }
}

void TranscriptHistoryManager::clearAll()
{
    for (const TranscriptItem &item : std::as_const(list)) {
        removeRecording(item.audioFileURL);
    }
    setList({});
    save();
}

std::optional<QString> TranscriptHistoryManager::ownRecordingPath(const std::optional<QUrl> &url)
{
    if (!url || !url->isLocalFile()) {
        return std::nullopt;
    }
    const QString path = QFileInfo(url->toLocalFile()).canonicalFilePath();
    if (path.isEmpty() || !QFileInfo(path).isFile() || !hasAudioSuffix(path)
        || !Paths::isInside(path, Paths::recordingsDir())) {
        return std::nullopt;
    }
    return path;
}

// Stored paths come from a file anyone can edit: only our own recordings are ever deleted. The
// WAV file kept beside a compressed copy goes too, since the user was told the audio is gone.
void TranscriptHistoryManager::removeRecording(const std::optional<QUrl> &url)
{
    if (!url || url->toLocalFile().isEmpty() || !QFileInfo::exists(url->toLocalFile())) {
        return;
    }
    const auto path = ownRecordingPath(url);
    if (!path) {
        Log::line(QStringLiteral(
            "⚠️ Transcript history: recording outside the recordings folder left alone"));
        return;
    }
    QFile::remove(*path);
    const QFileInfo info(*path);
    const QString twin
        = info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".wav");
    if (twin != *path && ownRecordingPath(QUrl::fromLocalFile(twin))) {
        QFile::remove(twin);
    }
}

void TranscriptHistoryManager::load()
{
    const auto data = defaults.dataValue(storageKey);
    if (!data) {
        if (defaults.contains(storageKey)) {
            // A value of another kind does not decode either; keep it like bad JSON.
            Log::line(QStringLiteral(
                "❌ Failed to load transcript history: the stored value is not data"));
            unreadable = defaults.object(storageKey);
            setList({});
        }
        return;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(*data, &parseError);
    QString error;
    QList<TranscriptItem> items;
    if (parseError.error != QJsonParseError::NoError) {
        error = parseError.errorString();
    } else if (!document.isArray()) {
        error = QStringLiteral("the stored value is not an array");
    } else {
        const QJsonArray array = document.array();
        items.reserve(array.size());
        for (qsizetype i = 0; i < array.size(); ++i) {
            QString itemError;
            auto item = TranscriptItem::fromJson(array.at(i), &itemError);
            if (!item) {
                error = QStringLiteral("item %1: %2").arg(i).arg(itemError);
                break;
            }
            items.append(*item);
        }
    }
    if (!error.isEmpty()) {
        Log::line(QStringLiteral("❌ Failed to load transcript history: ") + error);
        unreadable = *data;
        setList({});
        return;
    }
    setList(std::move(items));
}

void TranscriptHistoryManager::save()
{
    if (unreadable.isValid()) {
        defaults.set(unreadableKey, unreadable);
        Log::line(
            QStringLiteral("⚠️ Unreadable transcript history kept under ") + unreadableKey);
        unreadable = QVariant();
    }
    QJsonArray array;
    for (const TranscriptItem &item : std::as_const(list)) {
        array.append(item.toJson());
    }
    defaults.set(storageKey, QJsonDocument(array).toJson(QJsonDocument::Compact));
}

QList<TranscriptItem> TranscriptHistoryManager::search(const QString &query) const
{
    if (query.isEmpty()) {
        return list;
    }
    // QString::toLower is the locale-independent default case mapping.
    const QString needle = query.toLower();
    QList<TranscriptItem> found;
    for (const TranscriptItem &item : list) {
        if (item.transcriptionText.toLower().contains(needle)
            || (item.focusedApp && item.focusedApp->toLower().contains(needle))) {
            found.append(item);
        }
    }
    return found;
}
