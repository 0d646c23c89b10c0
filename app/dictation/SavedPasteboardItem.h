#pragma once

#include "platform/desktop/ClipboardControl.h"

#include <QByteArray>
#include <QClipboard>
#include <QCoro/QCoroTask>
#include <QMap>
#include <QString>
#include <QStringList>

#include <vector>

// One saved clipboard item: every MIME type it offered with its bytes.
struct SavedPasteboardItem
{
    QMap<QString, QByteArray> dataByType;
};

// The clipboard (or PRIMARY) as it was before we wrote to it. X11 and Wayland have one item per
// selection, so the snapshot holds at most one. Where the desktop backend has a clipboard
// control (Wayland's data-control), the calls given it go through it instead of QClipboard.
class PasteboardSnapshot
{
public:
    // Marks data we put on the clipboard, so a restore can tell it from a copy the user made since.
    static const QString ownMimeType;

    static PasteboardSnapshot take(QClipboard::Mode mode = QClipboard::Clipboard);
    // Reads through the control; without one, take(mode) and answers at once.
    static QCoro::Task<PasteboardSnapshot> read(ClipboardControl *control, QClipboard::Mode mode);

    const std::vector<SavedPasteboardItem> &items() const { return saved; }
    bool isEmpty() const { return saved.empty(); }
    int count() const { return int(saved.size()); }
    QStringList types() const;
    // ["text/plain", "text/html"]
    QString typeList() const;

    // Writes the items back; an empty snapshot changes nothing. Returns the items written.
    int restore(
        QClipboard::Mode mode = QClipboard::Clipboard, ClipboardControl *control = nullptr) const;

    // Puts the text on the selection as plain text, marked as ours.
    static void putText(const QString &text, QClipboard::Mode mode = QClipboard::Clipboard,
        ClipboardControl *control = nullptr);
    // True while the selection still holds data we marked.
    static bool holdsOwnData(
        QClipboard::Mode mode = QClipboard::Clipboard, ClipboardControl *control = nullptr);
    static void clear(QClipboard::Mode mode, ClipboardControl *control = nullptr);

private:
    std::vector<SavedPasteboardItem> saved;
};
