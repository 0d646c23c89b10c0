#pragma once

#include "HaldenKit/Theme/ThemeClient.h"

#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace HUI {
class Button;
class Heading;
} // namespace HUI

// The shape the settings window's editors share: content on bgColor.default with a portal layer
// of its own (their menus and pickers float inside the sheet), Escape as Cancel (consumed, so it
// goes no further) and Ctrl+Return as Save while saving is allowed.
class SettingsEditor
    : public QWidget
    , public HUI::ThemeClient
{
    Q_OBJECT
public:
    virtual bool canSave() const = 0;
    // Hands the result on when canSave(); nothing otherwise.
    virtual void save() = 0;
    void cancel();

    HUI::Heading *title() const { return heading; }
    HUI::Button *saveButton() const { return saver; }
    HUI::Button *cancelButton() const { return canceller; }

protected:
    SettingsEditor(std::function<void()> onCancel, QString escapeLogLine, QWidget *parent);
    // The sheet's column: the title, the form the caller fills (returned), a spacer and
    // Cancel … Save at the foot.
    QVBoxLayout *buildSheet(const QString &title, const QString &name, int sheetWidth);
    // Form controls keep to their preferred width; the editors' fields span the sheet.
    void spanSheet(QWidget *control) const;

    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::function<void()> onCancel;
    QString escapeLogLine;
    int width = 0;
    HUI::Heading *heading = nullptr;
    HUI::Button *saver = nullptr;
    HUI::Button *canceller = nullptr;
};
