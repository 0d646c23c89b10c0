#pragma once

#include "HaldenKit/Theme/ThemeClient.h"

#include <QWidget>

class OmnibarViewModel;
class QLabel;
class QVBoxLayout;

namespace HUI {
class Button;
class Text;
class Textarea;
} // namespace HUI

// The omnibar's content while an AI shortcut runs: the shortcut's name, then the typed input
// asked for when nothing was selected, a spinner, the missing-key error with a way into the
// settings, or the answer; Copy and "Replace selection" below. Its keys: Escape goes back,
// Return replaces, Ctrl+Return and Ctrl+C copy (Ctrl+Return runs the typed input instead).
// Holds no state of its own: everything goes through the view model.
class AIResultView
    : public QWidget
    , public HUI::ThemeClient
{
    Q_OBJECT
public:
    enum class State { manualInput, loading, errorWithAction, result };

    explicit AIResultView(OmnibarViewModel &viewModel, QWidget *parent = nullptr);

    static State stateOf(const OmnibarViewModel &model);
    State shownState() const { return shown; }
    // The manual-input area while that state is shown, else null.
    HUI::Textarea *inputArea() const { return textarea; }
    HUI::Button *copyButton() const { return copy; }
    HUI::Button *replaceButton() const { return replace; }
    HUI::Button *runButton() const { return run; }
    QWidget *backButton() const { return back; }
    QWidget *buttonGroup() const { return group; }
    // The answer (or error text) in the result state, else null.
    QLabel *answerLabel() const { return answer; }

    // Takes the keyboard: the input area in the manual state, else the view itself.
    void takeFocus();
    // True when the rule table handled the key.
    bool handleKey(QKeyEvent *event);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void refresh();
    void rebuildBody();
    void refreshFooter();
    QList<QWidget *> tabStops() const;
    QWidget *manualBody();
    QWidget *loadingBody();
    QWidget *errorBody();
    QWidget *resultBody();

    OmnibarViewModel &model;
    State shown = State::result;
    bool built = false;
    HUI::Text *emoji;
    HUI::Text *name;
    QWidget *bodyBand;
    QVBoxLayout *bodyLayout;
    QWidget *body = nullptr;
    HUI::Textarea *textarea = nullptr;
    QLabel *answer = nullptr;
    HUI::Text *errorText = nullptr;
    QWidget *group;
    HUI::Button *copy;
    HUI::Button *replace;
    HUI::Button *run;
    QWidget *back;
};
