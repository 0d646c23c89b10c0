#pragma once

#include <QWidget>

#include <functional>

class QScrollArea;

namespace HUI {
class Button;
}

// How a step fills its frame.
struct OnboardingStepFrame
{
    bool showBackButton = false;
    bool continueEnabled = true;
    QString continueText = QStringLiteral("Continue");
    std::function<void()> onBack;
    std::function<void()> onContinue;
};

// The frame around every step: the content in a scroll area at least 400 px high, a divider,
// and the footer with Back on the leading side and the primary button on the trailing side.
// Return presses the primary button while it is enabled (a text area keeps its own Return);
// Escape does nothing.
class OnboardingStepWrapper : public QWidget
{
    Q_OBJECT
public:
    static constexpr int minimumContentHeight = 400;

    OnboardingStepWrapper(QWidget *content, OnboardingStepFrame frame, QWidget *parent = nullptr);

    void setContinueEnabled(bool enabled);
    void setContinueText(const QString &text);
    void setContinueAction(std::function<void()> action);

    HUI::Button *backButton() const { return back; }
    HUI::Button *continueButton() const { return primary; }
    QWidget *content() const { return contentWidget; }
    QScrollArea *scrollArea() const { return scroll; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void runContinue();

    OnboardingStepFrame frame;
    QWidget *contentWidget;
    QScrollArea *scroll = nullptr;
    HUI::Button *back = nullptr;
    HUI::Button *primary = nullptr;
};
