#pragma once

#include "platform/desktop/ClipboardControl.h"

#include <QByteArray>
#include <QString>

class QMimeData;

// What a copied screenshot puts on the clipboard: the file for receivers that paste files
// (text/uri-list and the GNOME file managers' own type) and the same PNG bytes for image editors.
namespace ScreenshotClipboard {
QMimeData *makeMimeData(const QString &filePath, const QByteArray &png);
// Replaces the clipboard with the data, as SessionClipboard does.
void copy(const QString &filePath, const QByteArray &png);
void copy(const QString &filePath, const QByteArray &png, ClipboardControl *control);
} // namespace ScreenshotClipboard
