#pragma once

#include "HaldenKit/Theme/ThemeClient.h"

#include <QWidget>

#include <functional>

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

protected:
    SettingsEditor(std::function<void()> onCancel, QString escapeLogLine, QWidget *parent);
    void setContent(QWidget *content);
    // Form controls keep to their preferred width; the editors' fields span the sheet.
    void spanSheet(QWidget *control, int sheetWidth) const;

    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::function<void()> onCancel;
    QString escapeLogLine;
};
