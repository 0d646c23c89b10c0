#include "app/services/SessionClipboard.h"

#include "platform/desktop/DesktopBackend.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <memory>

namespace {

// GTK and Qt on Wayland ask for the MIME types, X11 programs behind the compositor's bridge for
// the X11 names.
const QString textTypes[]
    = {QStringLiteral("text/plain;charset=utf-8"), QStringLiteral("text/plain"),
        QStringLiteral("UTF8_STRING"), QStringLiteral("TEXT"), QStringLiteral("STRING")};

} // namespace

void SessionClipboard::setMimeData(QMimeData *data, ClipboardControl *control)
{
    if (!control) {
        QGuiApplication::clipboard()->setMimeData(data);
        return;
    }
    const std::unique_ptr<QMimeData> owned(data);
    ClipboardControl::Contents contents;
    for (const QString &format : owned->formats()) {
        contents.insert(format, owned->data(format));
    }
    if (owned->hasText()) {
        const QByteArray text = owned->text().toUtf8();
        for (const QString &type : textTypes) {
            contents.insert(type, text);
        }
    }
    control->write(ClipboardControl::Selection::Clipboard, contents);
}

void SessionClipboard::setMimeData(QMimeData *data)
{
    setMimeData(data, DesktopBackend::shared().clipboardControl());
}

void SessionClipboard::setText(const QString &text)
{
    auto *data = new QMimeData;
    data->setText(text);
    setMimeData(data);
}
