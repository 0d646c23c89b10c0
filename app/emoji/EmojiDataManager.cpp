/*
 * Loads the emoji data in the constructor and answers searches and category listings from it. Both
 * return pointers into the loaded map rather than copies, so the results are valid only as long as
 * the manager lives. When loading fails, both simply return empty lists.
 */
#include "app/emoji/EmojiDataManager.h"

#include "platform/core/Log.h"
#include "platform/core/StoredFile.h"

#include <QFile>

#include <algorithm>

EmojiDataManager &EmojiDataManager::shared()
{
    // The resource lives in a static library: nothing else would pull it into the program.
    Q_INIT_RESOURCE(emoji);
    static EmojiDataManager manager(resourcePath);
    return manager;
}

EmojiDataManager::EmojiDataManager(const QString &path)
{
    loadEmojiData(path);
}

void EmojiDataManager::loadEmojiData(const QString &path)
{
    const StoredFile::Contents contents = StoredFile::read(path, StoredFile::dataFileCap);
    if (!contents.ok()) {
        Log::line(
            QStringLiteral("Emoji data not loaded: %1: %2")
                .arg(path,
                    contents.reason.isEmpty() ? QStringLiteral("no such file") : contents.reason));
        return;
    }
    QString error;
    loaded = EmojiData::decode(contents.bytes, &error);
    if (!loaded) {
        Log::line(QStringLiteral("Emoji data not loaded: %1: %2").arg(path, error));
    }
}

QList<const EmojiData::Emoji *> EmojiDataManager::search(const QString &query) const
{
    if (!loaded || query.isEmpty()) {
        return {};
    }
    struct Match
    {
        // The name as whole code points. Comparing UTF-16 units would put U+1F600, stored as D83D
        // DE00, before U+FF21; as code points it comes after.
        QList<uint> key;
        const EmojiData::Emoji *emoji;
    };
    std::vector<Match> matches;
    for (const EmojiData::Emoji &emoji : loaded->emojis) {
        if (emoji.matches(query)) {
            matches.push_back(
                {emoji.name.normalized(QString::NormalizationForm_C).toUcs4(), &emoji});
        }
    }
    // Needed because the hash yields its entries in no fixed order. Emojis with equal names may
    // come out in either order.
    std::sort(matches.begin(), matches.end(),
        [](const Match &a, const Match &b) { return a.key < b.key; });
    QList<const EmojiData::Emoji *> result;
    result.reserve(qsizetype(matches.size()));
    for (const Match &match : matches) {
        result << match.emoji;
    }
    return result;
}

QList<const EmojiData::Emoji *> EmojiDataManager::emojisInCategory(const QString &categoryId) const
{
    if (!loaded) {
        return {};
    }
    // If two categories share an id, the first one is used.
    const auto category = std::find_if(loaded->categories.cbegin(), loaded->categories.cend(),
        [&](const EmojiData::EmojiCategory &c) { return c.id == categoryId; });
    if (category == loaded->categories.cend()) {
        return {};
    }
    QList<const EmojiData::Emoji *> result;
    for (const QString &id : category->emojis) {
        const auto found = loaded->emojis.constFind(id);
        if (found != loaded->emojis.constEnd()) {
            result << &*found;
        }
    }
    return result;
}
