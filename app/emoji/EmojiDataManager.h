#pragma once

#include "app/emoji/EmojiData.h"

#include <optional>

// The emoji data, loaded once from a resource, and the search over it. Main thread only.
class EmojiDataManager
{
public:
    static inline const QString resourcePath = QStringLiteral(":/emojis.json");

    // The process-wide manager over the embedded file, loaded on first use.
    static EmojiDataManager &shared();

    // Loads path at once; a missing, unreadable or undecodable file leaves data() absent for
    // good and logs one line.
    explicit EmojiDataManager(const QString &path);

    const std::optional<EmojiData> &data() const { return loaded; }

    // The emojis matching query, by name in the order of the names' composed Unicode scalars;
    // none for an empty query or without data. Blanks are searched as typed.
    QList<const EmojiData::Emoji *> search(const QString &query) const;
    // The emojis of the category with that id, in its order, skipping ids the map lacks.
    QList<const EmojiData::Emoji *> emojisInCategory(const QString &categoryId) const;

private:
    void loadEmojiData(const QString &path);

    std::optional<EmojiData> loaded;
};
