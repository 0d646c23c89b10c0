#pragma once

#include "app/shortcuts/AIShortcut.h"

#include "HaldenKit/Theme/ThemeClient.h"

#include <QWidget>

#include <functional>

class EditPopupViewModel;
class QHBoxLayout;
class QVBoxLayout;

namespace HUI {
class IconButton;
class TextInput;
} // namespace HUI

// The edit popup's card, 260 wide: the instruction field, microphone and shortcut list; a
// spinner while working; the answer with Discard and Apply; or the error with Try again. It
// shows the model's state and forwards the user's actions; the host places and shows it.
class EditPopupView
    : public QWidget
    , public HUI::ThemeClient
{
    Q_OBJECT
public:
    static constexpr int popupWidth = 260;
    static constexpr int answerMaxHeight = 150;

    using ShortcutSource = std::function<QList<AIShortcut>()>;

    // shortcuts: the list to offer, read at each redraw of the idle layout; by default the
    // shared AI shortcut store's.
    explicit EditPopupView(
        EditPopupViewModel &viewModel, ShortcutSource shortcuts = {}, QWidget *parent = nullptr);

    EditPopupViewModel &viewModel() const { return model; }
    // The instruction field while idle or recording, else null.
    HUI::TextInput *instructionField() const { return field; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    QWidget *inputLayout();
    QWidget *processingLayout();
    QWidget *resultLayout();
    QWidget *errorLayout();
    void placeMicrophone();

    EditPopupViewModel &model;
    ShortcutSource shortcutSource;
    QVBoxLayout *column;
    QWidget *content = nullptr;
    HUI::TextInput *field = nullptr;
    QHBoxLayout *inputRow = nullptr;
    HUI::IconButton *mic = nullptr;
    int shownCase = -1;
};
