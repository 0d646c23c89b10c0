#pragma once

#include <QByteArray>
#include <QClipboard>
#include <QMap>
#include <QString>
#include <QStringList>

#include <vector>

// One saved clipboard item: every MIME type it offered with its bytes.
struct SavedPasteboardItem
{
    QMap<QString, QByteArray> dataByType;
};

// The clipboard (or PRIMARY) as it was before we wrote to it. X11 has one item per selection,
// so the snapshot holds at most one.
class PasteboardSnapshot
{
public:
    // Marks data we put on the clipboard, so a restore can tell it from a copy the user made since.
    static const QString ownMimeType;

    static PasteboardSnapshot take(QClipboard::Mode mode = QClipboard::Clipboard);

    const std::vector<SavedPasteboardItem> &items() const { return saved; }
    bool isEmpty() const { return saved.empty(); }
    int count() const { return int(saved.size()); }
    QStringList types() const;
    // ["text/plain", "text/html"]
    QString typeList() const;

    // Writes the items back; an empty snapshot changes nothing. Returns the items written.
    int restore(QClipboard::Mode mode = QClipboard::Clipboard) const;

    // Puts the text on the selection as plain text, marked as ours.
    static void putText(const QString &text, QClipboard::Mode mode = QClipboard::Clipboard);
    // True while the selection still holds data we marked.
    static bool holdsOwnData(QClipboard::Mode mode = QClipboard::Clipboard);

private:
    std::vector<SavedPasteboardItem> saved;
};
