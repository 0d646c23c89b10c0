#include "app/settings/SettingsSheet.h"

#include "app/settings/SettingsEditor.h"

#include <QVBoxLayout>

SettingsSheet::SettingsSheet(
    QWidget *editor, QSize size, std::function<void()> onCancel, QWidget *parent)
    // Parented to the owner itself, not its window: the sheet then takes the owner's theme.
    : QDialog(parent), content(editor), onCancel(std::move(onCancel))
{
    setWindowModality(Qt::WindowModal);
    setWindowTitle(parent ? parent->window()->windowTitle() : QString());
    setFixedSize(size);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(editor);
    setFocusProxy(editor);
}

void SettingsSheet::dismiss()
{
    if (dismissed) {
        return;
    }
    dismissed = true;
    done(QDialog::Rejected);
    deleteLater();
}

void SettingsSheet::reject()
{
    if (dismissed) {
        return;
    }
    if (onCancel) {
        onCancel();
    } else {
        dismiss();
    }
}

void SettingsSheet::present(QPointer<SettingsSheet> &slot, SettingsEditor *editor, QSize size,
    const QString &name, QWidget *owner)
{
    if (slot && slot->isPresented()) {
        delete editor;
        return;
    }
    slot = new SettingsSheet(
        editor, size, [editor] { editor->cancel(); }, owner);
    slot->setObjectName(name);
    slot->open();
}
