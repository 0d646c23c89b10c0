#include "app/dictation/SavedPasteboardItem.h"

#include <QGuiApplication>
#include <QMimeData>

const QString PasteboardSnapshot::ownMimeType = QStringLiteral("application/x-tavrin-paste");

namespace {
// Qt adds this to every image it is offered; it is Qt's own conversion, not the owner's data.
const QString qtImageType = QStringLiteral("application/x-qt-image");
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

int PasteboardSnapshot::restore(QClipboard::Mode mode) const
{
    if (saved.empty()) {
        return 0;
    }
    auto *data = new QMimeData;
    for (auto it = saved.front().dataByType.constBegin(); it != saved.front().dataByType.constEnd();
         ++it) {
        data->setData(it.key(), it.value());
    }
    QGuiApplication::clipboard()->setMimeData(data, mode);
    return count();
}

void PasteboardSnapshot::putText(const QString &text, QClipboard::Mode mode)
{
    auto *data = new QMimeData;
    data->setText(text);
    data->setData(ownMimeType, QByteArrayLiteral("1"));
    QGuiApplication::clipboard()->setMimeData(data, mode);
}

bool PasteboardSnapshot::holdsOwnData(QClipboard::Mode mode)
{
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
