#include "app/omnibar/SearchText.h"

#include <QHash>
#include <QReadWriteLock>
#include <QTextBoundaryFinder>

namespace {
struct LongCharacters
{
    QReadWriteLock lock;
    QHash<QString, SearchText::Key> ids;
    SearchText::Key next = 0x110000;
};

LongCharacters &longCharacters()
{
    static LongCharacters table;
    return table;
}

SearchText::Key longKey(QStringView character, bool registerNew)
{
    auto &table = longCharacters();
    const QString text = character.toString();
    {
        QReadLocker reader(&table.lock);
        if (const auto it = table.ids.constFind(text); it != table.ids.constEnd()) {
            return it.value();
        }
    }
    if (!registerNew) {
        return SearchText::unknownKey;
    }
    QWriteLocker writer(&table.lock);
    auto it = table.ids.find(text);
    if (it == table.ids.end()) {
        it = table.ids.insert(text, table.next++);
    }
    return it.value();
}

bool needsBoundaryFinder(const QString &text)
{
    // Plain ASCII splits one character per code unit, with no table and no allocation.
    for (const QChar c : text) {
        if (c.unicode() >= 0x80 || c.unicode() == '\r') {
            return true;
        }
    }
    return false;
}
} // namespace

QString SearchText::normalize(const QString &text)
{
    return text.toLower().normalized(QString::NormalizationForm_C);
}

SearchText::Keys SearchText::keys(const QString &normalized, bool registerNew)
{
    Keys out;
    out.reserve(size_t(normalized.size()));
    if (!needsBoundaryFinder(normalized)) {
        for (const QChar c : normalized) {
            out.push_back(c.unicode());
        }
        return out;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, normalized);
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end > 0; end = finder.toNextBoundary()) {
        const QStringView character = QStringView(normalized).mid(start, end - start);
        const auto ucs4 = character.toUcs4();
        out.push_back(ucs4.size() == 1 ? Key(ucs4.front()) : longKey(character, registerNew));
        start = end;
    }
    return out;
}

SearchText::Keys SearchText::termKeys(const QString &text)
{
    return keys(normalize(text), true);
}

quint64 SearchText::mask(const Keys &keys)
{
    quint64 bits = 0;
    for (const Key key : keys) {
        bits |= quint64(1) << (key % 64);
    }
    return bits;
}

qsizetype SearchText::length(const QString &text)
{
    return qsizetype(keys(normalize(text), false).size());
}
