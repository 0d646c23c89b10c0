#pragma once

#include "HaldenKit/Components/Binding.h"
#include "HaldenKit/Components/Dialog.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace HUI {

// Asks to confirm or cancel one action: the caller's content, optionally a ticked-to-proceed
// checkbox row, and Cancel and Confirm in the footer. While the checkbox row is shown and not
// ticked, Confirm (and Return) does nothing; every other way out closes.
//
//     auto *ask = HUI::ConfirmationDialog::withMessage(isPresented, tr("Delete note?"),
//         tr("This cannot be undone."), host);
//     ask->confirmButtonContent(tr("Delete")).confirmButtonType(HUI::ConfirmationDialog::ConfirmButtonType::danger)
//         .onClose([=](auto gesture) { if (gesture == Gesture::confirm) remove(); });
class ConfirmationDialog : public QWidget
{
    Q_OBJECT
public:
    enum class ConfirmationCloseGesture { confirm, cancel, closeButton, escape };
    enum class ConfirmButtonType { normal, primary, danger };

    ConfirmationDialog(Binding<bool> isPresented, const QString &title, QWidget *content,
        QWidget *host, std::optional<QString> confirmationText = std::nullopt);
    // The common case: the content is the message as plain text.
    static ConfirmationDialog *withMessage(Binding<bool> isPresented, const QString &title,
        const QString &message, QWidget *host,
        std::optional<QString> confirmationText = std::nullopt);

    ConfirmationDialog &cancelButtonContent(const QString &text);
    ConfirmationDialog &confirmButtonContent(const QString &text);
    ConfirmationDialog &confirmButtonType(ConfirmButtonType type);
    ConfirmationDialog &width(DialogWidth width);
    ConfirmationDialog &height(DialogHeight height);
    ConfirmationDialog &onClose(std::function<void(ConfirmationCloseGesture)> action);

    void closeWithGesture(ConfirmationCloseGesture gesture);
    bool isConfirmDisabled() const;
    Binding<bool> confirmationChecked() const { return checked; }
    Dialog *dialog() const { return inner; }
    QWidget *checkboxRow() const { return row; }

private:
    void rebuildButtons();
    void updateGate();

    Binding<bool> presented;
    Binding<bool> checked = false;
    std::optional<QString> confirmationText;
    QString cancelText;
    QString confirmText;
    ConfirmButtonType confirmType = ConfirmButtonType::normal;
    std::function<void(ConfirmationCloseGesture)> closeAction;
    Dialog *inner;
    QWidget *row = nullptr;
};

ButtonVariant buttonVariant(ConfirmationDialog::ConfirmButtonType type);

} // namespace HUI
