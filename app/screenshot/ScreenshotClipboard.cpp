#include "app/screenshot/ScreenshotClipboard.h"

#include "app/services/SessionClipboard.h"

#include <QMimeData>
#include <QUrl>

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
    SessionClipboard::setMimeData(makeMimeData(filePath, png), control);
}

void ScreenshotClipboard::copy(const QString &filePath, const QByteArray &png)
{
    SessionClipboard::setMimeData(makeMimeData(filePath, png));
}
