#pragma once

#include "HaldenKit/Components/Binding.h"
#include "HaldenKit/Theme/ThemeClient.h"

#include <QLineEdit>

#include <functional>

// The omnibar's search field: a frameless line edit drawn from the theme (bodyLarge text in
// fgColor.default, placeholder in fgColor.muted, selection tinted with the text colour at 20 %)
// that leaves Up, Down and Escape, with any modifiers, to the views and window around it.
// Return runs onSubmit. It writes every edit to the binding, and takes an outside value only
// when it differs from what it shows, so the caret stays where it is.
class CustomTextField
    : public QLineEdit
    , public HUI::ThemeClient
{
    Q_OBJECT
public:
    CustomTextField(const QString &placeholder, HUI::Binding<QString> text,
        std::function<void()> onSubmit, QWidget *parent = nullptr);

    // Up, Down and Escape: the keys the field never handles.
    static bool isPassedOn(int key);
    // "Escape", "Ctrl+Shift+Up": the key and its modifiers, never the text it would type.
    static QString keyName(const QKeyEvent &event);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void themeChanged() override;

private:
    void restyle();

    HUI::Binding<QString> boundText;
    std::function<void()> submit;
};
