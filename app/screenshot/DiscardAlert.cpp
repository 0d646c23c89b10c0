/*
 * Builds the discard question, wires its buttons to the caller's callback and returns at once; the
 * answer comes later from the event loop. The returned pointer is good only until then, because
 * answering schedules the question's deletion.
 */
#include "app/screenshot/DiscardAlert.h"

#include "HaldenKit/Components/ConfirmationDialog.h"

#include <QPointer>
#include <QWidget>

HUI::ConfirmationDialog *DiscardAlert::ask(QWidget *host, std::function<void(bool discard)> answer)
{
    // Set only when the window is created here, so a host passed in by the caller is never shown
    // or closed by this function.
    QPointer<QWidget> ownWindow;
    if (!host) {
        host = new QWidget(nullptr, Qt::Dialog);
        host->setObjectName(QStringLiteral("DiscardScreenshotWindow"));
        host->setWindowTitle(QStringLiteral("Screenshot"));
        host->setWindowModality(Qt::ApplicationModal);
        host->setAttribute(Qt::WA_DeleteOnClose);
        host->resize(520, 240);
        ownWindow = host;
    }
    HUI::Binding<bool> shown(false);
    auto *question
        = HUI::ConfirmationDialog::withMessage(shown, QStringLiteral("Discard screenshot?"),
            QStringLiteral("Are you sure you want to discard this screenshot?"), host);
    question->setObjectName(QStringLiteral("DiscardScreenshotAlert"));
    QPointer<HUI::Dialog> panel(question->dialog());
    question->confirmButtonContent(QStringLiteral("Discard"))
        .cancelButtonContent(QStringLiteral("Cancel"))
        .confirmButtonType(HUI::ConfirmationDialog::ConfirmButtonType::danger)
        .onClose([question, panel, ownWindow, answer = std::move(answer)](
                     HUI::ConfirmationDialog::ConfirmationCloseGesture gesture) {
            // The dialog is a sibling of the question in the host, so both go.
            question->deleteLater();
            if (panel) {
                panel->deleteLater();
            }
            if (ownWindow) {
                ownWindow->close();
            }
            // Called last, after the cleanup is arranged. Any gesture other than confirm counts as
            // keeping the screenshot.
            answer(gesture == HUI::ConfirmationDialog::ConfirmationCloseGesture::confirm);
        });
    if (ownWindow) {
        ownWindow->show();
    }
    // Opened only now, with the callback in place and the host window already showing.
    shown.set(true);
    return question;
}
