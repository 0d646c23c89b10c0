#include "app/screenshot/ScreenshotClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

#include <memory>

QMimeData *ScreenshotClipboard::makeMimeData(const QString &filePath, const QByteArray &png)
{
    auto *data = new QMimeData;
    const QUrl url = QUrl::fromLocalFile(filePath);
    data->setUrls({url});
    data->setData(QStringLiteral("x-special/gnome-copied-files"),
        QByteArrayLiteral("copy\n") + url.toEncoded());
    data->setData(QStringLiteral("image/png"), png);
    return data;
}

void ScreenshotClipboard::copy(
    const QString &filePath, const QByteArray &png, ClipboardControl *control)
{
    if (control) {
        // On Wayland an X11 selection of our XWayland windows reaches Wayland clients only as
        // the compositor sees fit (sway passed none of a copy made as the editor closed).
        const std::unique_ptr<QMimeData> data(makeMimeData(filePath, png));
        ClipboardControl::Contents contents;
        for (const QString &format : data->formats()) {
            contents.insert(format, data->data(format));
        }
        control->write(ClipboardControl::Selection::Clipboard, contents);
        return;
    }
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setMimeData(makeMimeData(filePath, png));
}
