#pragma once

#include "HaldenKit/Theme/ThemeClient.h"

#include <QScrollArea>

class AttentionNotice;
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

    // The command that runs the hot key's action ("tavrin --toggle-recording"); empty for a name
    // without one. program: how the desktop's settings start Tavrin.
    static QString commandFor(const QString &shortcutName, const QString &program);
    // "tavrin" when that is what PATH finds, else this program's full path.
    static QString programName();
    // On a desktop that owns the global bindings: how the hot keys reach Tavrin there, or why
    // they do not, above the rows.
    AttentionNotice *desktopNotice() const { return notice; }
    // The command shown under a row, empty when none is.
    QString shownCommand(const QString &shortcutName) const;
    // "The desktop binds it to …" under a row whose keys the desktop bound; empty when none is.
    QString shownDesktopBinding(const QString &shortcutName) const;

private:
    void showStatus(const QString &name);
    void showDesktopBinding();

    GlobalShortcutService &service;
    AttentionNotice *notice = nullptr;
};
