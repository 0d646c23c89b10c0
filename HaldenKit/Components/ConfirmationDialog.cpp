#include "HaldenKit/Components/ConfirmationDialog.h"

#include "HaldenKit/Components/Button.h"
#include "HaldenKit/Components/Checkbox.h"
#include "HaldenKit/Components/Surface.h"
#include "HaldenKit/Components/Text.h"
#include "HaldenKit/Theme/ThemeClient.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace HUI {

namespace {

// The acknowledgement row: the checkbox beside wrapping small text on bgColor.muted.
class ConfirmationRow
    : public QWidget
    , public ThemeClient
{
public:
    ConfirmationRow(Binding<bool> checked, const QString &text)
        : QWidget(nullptr), ThemeClient(this)
    {
        auto *layout = new QHBoxLayout(this);
        const int padding = int(theme().spacing().medium);
        layout->setContentsMargins(padding, padding, padding, padding);
        layout->setSpacing(int(theme().spacing().small));
        auto *box = new Checkbox(std::move(checked));
        box->setAccessibleName(text);
        auto *boxColumn = new QVBoxLayout;
        boxColumn->setContentsMargins(0, int(theme().spacing().xxsmall), 0, 0);
        boxColumn->addWidget(box);
        boxColumn->addStretch(1);
        layout->addLayout(boxColumn);
        label = new Text(text);
        label->size(TextSize::bodySmall).multiline();
        layout->addWidget(label, 1);
    }
    Text *label;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        Surface {theme().bgColor.muted, Color::clear(), 0, theme().size().borderRadius.medium}
            .paint(painter, rect());
    }
};

} // namespace

ButtonVariant buttonVariant(ConfirmationDialog::ConfirmButtonType type)
{
    switch (type) {
    case ConfirmationDialog::ConfirmButtonType::primary:
        return ButtonVariant::primary;
    case ConfirmationDialog::ConfirmButtonType::danger:
        return ButtonVariant::danger;
    case ConfirmationDialog::ConfirmButtonType::normal:
        break;
    }
    return ButtonVariant::default_;
}

ConfirmationDialog::ConfirmationDialog(Binding<bool> isPresented, const QString &title,
    QWidget *content, QWidget *host, std::optional<QString> text)
    : QWidget(host)
    , presented(isPresented)
    , confirmationText(std::move(text))
    , cancelText(tr("Cancel"))
    , confirmText(tr("OK"))
{
    setFixedSize(0, 0);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (content) {
        column->addWidget(content);
    }
    if (confirmationText) {
        column->addSpacing(int(SpacingTokens::normal().medium));
        row = new ConfirmationRow(checked, *confirmationText);
        column->addWidget(row);
    }
    inner = new Dialog(presented, title, body, host);
    inner->role(QStringLiteral("alertdialog"))
        .width(DialogWidth::medium)
        .onClose([this](DialogCloseGesture g) {
            closeWithGesture(g == DialogCloseGesture::escape
                    ? ConfirmationCloseGesture::escape
                    : ConfirmationCloseGesture::closeButton);
        });
    rebuildButtons();
    checked.observe(this, [this] { updateGate(); });
}

ConfirmationDialog *ConfirmationDialog::withMessage(Binding<bool> isPresented, const QString &title,
    const QString &message, QWidget *host, std::optional<QString> confirmationText)
{
    auto *text = new Text(message);
    text->multiline();
    return new ConfirmationDialog(
        std::move(isPresented), title, text, host, std::move(confirmationText));
}

ConfirmationDialog &ConfirmationDialog::cancelButtonContent(const QString &text)
{
    cancelText = text;
    rebuildButtons();
    return *this;
}

ConfirmationDialog &ConfirmationDialog::confirmButtonContent(const QString &text)
{
    confirmText = text;
    rebuildButtons();
    return *this;
}

ConfirmationDialog &ConfirmationDialog::confirmButtonType(ConfirmButtonType type)
{
    confirmType = type;
    rebuildButtons();
    return *this;
}

ConfirmationDialog &ConfirmationDialog::width(DialogWidth width)
{
    inner->width(width);
    return *this;
}

ConfirmationDialog &ConfirmationDialog::height(DialogHeight height)
{
    inner->height(height);
    return *this;
}

ConfirmationDialog &ConfirmationDialog::onClose(
    std::function<void(ConfirmationCloseGesture)> action)
{
    closeAction = std::move(action);
    return *this;
}

bool ConfirmationDialog::isConfirmDisabled() const
{
    return confirmationText && !checked.get();
}

void ConfirmationDialog::closeWithGesture(ConfirmationCloseGesture gesture)
{
    if (gesture == ConfirmationCloseGesture::confirm && isConfirmDisabled()) {
        return;
    }
    presented.set(false);
    if (closeAction) {
        closeAction(gesture);
    }
}

void ConfirmationDialog::rebuildButtons()
{
    inner->footerButtons({
        {cancelText, ButtonVariant::default_,
            [this] { closeWithGesture(ConfirmationCloseGesture::cancel); }},
        {confirmText, buttonVariant(confirmType),
            [this] { closeWithGesture(ConfirmationCloseGesture::confirm); }},
    });
    updateGate();
}

void ConfirmationDialog::updateGate()
{
    // Shown unavailable while gated, so neither the eye nor a screen reader takes it for a way on.
    if (!inner->footerButtonWidgets().empty()) {
        inner->footerButtonWidgets().back()->setEnabled(!isConfirmDisabled());
    }
}

} // namespace HUI
