#pragma once

#include <QDialog>
#include <QPointer>

#include <functional>

// A window-modal sheet over the settings window holding one editor of a fixed size. The editor
// never closes it: its owner does, through dismiss(), after acting on the editor's result.
// Every other way out (the window manager's close button, Escape reaching the dialog) runs
// onCancel, as the editor's own Cancel does.
class SettingsEditor;

class SettingsSheet : public QDialog
{
    Q_OBJECT
public:
    SettingsSheet(QWidget *editor, QSize size, std::function<void()> onCancel, QWidget *parent);

    // Opens editor in a new sheet over owner's window into slot, unless slot holds an open one
    // (then the editor is dropped: one sheet at a time).
    static void present(QPointer<SettingsSheet> &slot, SettingsEditor *editor, QSize size,
        const QString &name, QWidget *owner);

    QWidget *editor() const { return content; }
    // False once dismissed: the sheet only waits to be deleted.
    bool isPresented() const { return !dismissed; }
    // Closes and deletes the sheet later.
    void dismiss();
    void reject() override;

private:
    QWidget *content;
    std::function<void()> onCancel;
    bool dismissed = false;
};
