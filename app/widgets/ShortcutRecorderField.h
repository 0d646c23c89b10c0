#pragma once

#include "HaldenKit/Components/ThemedHotkeyField.h"
#include "platform/desktop/KeyboardShortcut.h"

#include <QString>

class GlobalShortcutService;

// Records the keys of one named global hot key straight into the shortcut service: a click,
// Space or Return starts, the next accepted keys are stored and grabbed, Escape cancels,
// Backspace or Delete removes the hot key. While it records, the app's grabs are released so
// the keys reach the field rather than firing their actions.
//
// Refused, with recording going on: a double tap, a key the grabs cannot hold, a key without
// Ctrl, Alt or Super (F-keys excepted), and keys another hot key of the app already uses.
class ShortcutRecorderField : public HUI::ThemedHotkeyField
{
    Q_OBJECT
public:
    static const QString doubleTapRefusal;
    static const QString unknownKeyRefusal;
    static const QString usedRefusal;

    ShortcutRecorderField(
        const QString &shortcutName, GlobalShortcutService &service, QWidget *parent = nullptr);

    QString shortcutName() const { return name; }
    // Whether the recorder takes this key code (the 70 keys global hot keys may use).
    static bool acceptsKeyCode(int code);

signals:
    // The keys just recorded are held by another program; the previous ones were put back.
    void takenByAnotherProgram(const KeyboardShortcut &shortcut);

protected:
    QString refusalFor(const HUI::KeyCombo &combo) const override;
    void store(const std::optional<HUI::KeyCombo> &combo) override;
    QString shortcutText() const override;
    bool hasShortcut() const override;
    QString recordingText() const override { return QStringLiteral("Press shortcut..."); }
    HUI::RecordingGuard makeRecordingGuard() override;

private:
    QString name;
    GlobalShortcutService &service;
};
