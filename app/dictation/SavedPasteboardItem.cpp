#include "app/dictation/SavedPasteboardItem.h"

#include <QGuiApplication>
#include <QMimeData>

const QString PasteboardSnapshot::ownMimeType = QStringLiteral("application/x-tavrin-paste");

namespace {
// Qt adds this to every image it is offered; it is Qt's own conversion, not the owner's data.
const QString qtImageType = QStringLiteral("application/x-qt-image");

ClipboardControl::Selection selectionOf(QClipboard::Mode mode)
{
    return mode == QClipboard::Selection ? ClipboardControl::Selection::Primary
                                         : ClipboardControl::Selection::Clipboard;
}

// Plain text as Wayland and XWayland readers ask for it: GTK and Qt take the MIME types, X11
// programs behind the compositor's bridge the X11 names.
const QString textTypes[]
    = {QStringLiteral("text/plain;charset=utf-8"), QStringLiteral("text/plain"),
        QStringLiteral("UTF8_STRING"), QStringLiteral("TEXT"), QStringLiteral("STRING")};
} // namespace

PasteboardSnapshot PasteboardSnapshot::take(QClipboard::Mode mode)
{
    PasteboardSnapshot snapshot;
    SavedPasteboardItem item;
    // A read that overlaps the owner's change on X11 can lose a representation the owner
    // offers; one more read sees the settled owner.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const QMimeData *data = QGuiApplication::clipboard()->mimeData(mode);
        if (!data) {
            return snapshot;
        }
        item.dataByType.clear();
        bool complete = true;
        // Every representation is read in full now, while its owner is still there to serve it.
        for (const QString &type : data->formats()) {
            // X11 protocol targets (TARGETS, TIMESTAMP, SAVE_TARGETS, MULTIPLE) are no data.
            if (type == qtImageType || type == ownMimeType || !type.contains(QLatin1Char('/'))) {
                continue;
            }
            const QByteArray bytes = data->data(type);
            if (bytes.isNull()) {
                complete = false;
            } else {
                item.dataByType.insert(type, bytes);
            }
        }
        if (complete) {
            break;
        }
    }
    if (!item.dataByType.isEmpty()) {
        snapshot.saved.push_back(item);
    }
    return snapshot;
}

QCoro::Task<PasteboardSnapshot> PasteboardSnapshot::read(
    ClipboardControl *control, QClipboard::Mode mode)
{
    if (!control) {
        co_return take(mode);
    }
    const ClipboardControl::Selection selection = selectionOf(mode);
    PasteboardSnapshot snapshot;
    SavedPasteboardItem item;
    // An owner that changes the selection during the reads leaves a mix of two copies: once
    // more reads the settled one.
    for (int attempt = 0; attempt < 2; ++attempt) {
        item.dataByType.clear();
        bool complete = true;
        // Wayland offers no protocol targets: every type but our mark and Qt's own image
        // conversion is the owner's data, the X11 names of text included.
        for (const QString &type : control->offeredTypes(selection)) {
            if (type == qtImageType || type == ownMimeType) {
                continue;
            }
            const std::optional<QByteArray> bytes = co_await control->read(selection, type);
            if (!bytes) {
                complete = false;
                break;
            }
            item.dataByType.insert(type, *bytes);
        }
        if (complete) {
            break;
        }
    }
    if (!item.dataByType.isEmpty()) {
        snapshot.saved.push_back(item);
    }
    co_return snapshot;
}

QStringList PasteboardSnapshot::types() const
{
    QStringList list;
    for (const SavedPasteboardItem &item : saved) {
        list += item.dataByType.keys();
    }
    return list;
}

QString PasteboardSnapshot::typeList() const
{
    QStringList quoted;
    for (const QString &type : types()) {
        quoted.append(QLatin1Char('"') + type + QLatin1Char('"'));
    }
    return QLatin1Char('[') + quoted.join(QStringLiteral(", ")) + QLatin1Char(']');
}

int PasteboardSnapshot::restore(QClipboard::Mode mode, ClipboardControl *control) const
{
    if (saved.empty()) {
        return 0;
    }
    if (control) {
        control->write(selectionOf(mode), saved.front().dataByType);
        return count();
    }
    auto *data = new QMimeData;
    for (auto it = saved.front().dataByType.constBegin(); it != saved.front().dataByType.constEnd();
         ++it) {
        data->setData(it.key(), it.value());
    }
    QGuiApplication::clipboard()->setMimeData(data, mode);
    return count();
}

void PasteboardSnapshot::putText(
    const QString &text, QClipboard::Mode mode, ClipboardControl *control)
{
    if (control) {
        ClipboardControl::Contents contents;
        const QByteArray utf8 = text.toUtf8();
        for (const QString &type : textTypes) {
            contents.insert(type, utf8);
        }
        contents.insert(ownMimeType, QByteArrayLiteral("1"));
        control->write(selectionOf(mode), contents);
        return;
    }
    auto *data = new QMimeData;
    data->setText(text);
    data->setData(ownMimeType, QByteArrayLiteral("1"));
    QGuiApplication::clipboard()->setMimeData(data, mode);
}

void PasteboardSnapshot::clear(QClipboard::Mode mode, ClipboardControl *control)
{
    if (control) {
        control->write(selectionOf(mode), {});
    } else {
        QGuiApplication::clipboard()->clear(mode);
    }
}

bool PasteboardSnapshot::holdsOwnData(QClipboard::Mode mode, ClipboardControl *control)
{
    if (control) {
        return control->holdsOwn(selectionOf(mode));
    }
    QClipboard *clipboard = QGuiApplication::clipboard();
    const bool owned
        = mode == QClipboard::Selection ? clipboard->ownsSelection() : clipboard->ownsClipboard();
    // Platforms without selection ownership (offscreen) answer from our own data directly.
    if (!owned && QGuiApplication::platformName() == QLatin1String("xcb")) {
        return false;
    }
    const QMimeData *data = clipboard->mimeData(mode);
    return data && data->hasFormat(ownMimeType);
}
