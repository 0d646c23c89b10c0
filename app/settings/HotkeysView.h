#pragma once

#include "HaldenKit/Theme/ThemeClient.h"

#include <QScrollArea>

class GlobalShortcutService;

namespace HUI {
class FormControl;
}

// The four hot keys the user may change, each a recorder that stores straight into the shortcut
// service, so a new combination works at once. Keys another program holds are said under the
// row, at open and after recording.
class HotkeysView
    : public QScrollArea
    , public HUI::ThemeClient
{
    Q_OBJECT
public:
    explicit HotkeysView(GlobalShortcutService &service, QWidget *parent = nullptr);

    // "Alt + Space is used by another program".
    static QString takenMessage(const QString &keys);
    HUI::FormControl *row(const QString &shortcutName) const;

private:
    void showStatus(const QString &name);

    GlobalShortcutService &service;
};
