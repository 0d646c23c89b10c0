#pragma once

#include "HaldenKit/Components/Binding.h"
#include "HaldenKit/Components/ButtonStyle.h"
#include "HaldenKit/Theme/ThemeClient.h"

#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QScrollArea;
class QHBoxLayout;
class QVBoxLayout;

namespace HUI {

class Button;
class FocusTrap;
class Text;

enum class DialogWidth { small, medium, large, xlarge };
enum class DialogHeight { small, large, auto_ };
enum class DialogPosition { center, left, right };
enum class DialogCloseGesture { closeButton, escape };

double width(DialogWidth width);
std::optional<double> height(DialogHeight height);

// One footer button; every construction is a new entry, also with an equal label.
struct DialogButton
{
    DialogButton(QString content, ButtonVariant variant, std::function<void()> action)
        : id(QUuid::createUuid())
        , content(std::move(content))
        , variant(variant)
        , action(std::move(action))
    {
    }
    QUuid id;
    QString content;
    ButtonVariant variant = ButtonVariant::default_;
    std::function<void()> action;
};

// A modal dialog over a dimmed backdrop that covers its host view (the dialog is a child of
// the host, not a portal entry, so selects inside it still open above it). Shown while the
// host's flag is true; every close clears the flag, then reports the gesture.
//
//     auto *dialog = new HUI::Dialog(isPresented, tr("Edit shortcut"), form, host);
//     dialog->footerButtons({{tr("Save"), HUI::ButtonVariant::primary, [=] { save(); }}});
//
// Escape and a backdrop click close (escape); the header's button closes (closeButton).
// Return runs onConfirm, else the last footer button; a focused footer button runs itself.
// Opening focuses the body's first control, else the last footer button; Tab stays inside.
class Dialog
    : public QWidget
    , public ThemeClient
{
    Q_OBJECT
public:
    Dialog(Binding<bool> isPresented, const QString &title, QWidget *content, QWidget *host);
    ~Dialog() override;

    using QWidget::height;
    using QWidget::width;
    Dialog &subtitle(const QString &subtitle);
    Dialog &width(DialogWidth width);
    Dialog &height(DialogHeight height);
    Dialog &position(DialogPosition position);
    // "dialog" or "alertdialog": what assistive technology is told.
    Dialog &role(const QString &role);
    Dialog &footerButtons(std::vector<DialogButton> buttons);
    Dialog &onClose(std::function<void(DialogCloseGesture)> action);
    Dialog &onConfirm(std::function<void()> action);

    void closeDialog(DialogCloseGesture gesture);

    QWidget *panel() const { return panelWidget; }
    QWidget *body() const { return content; }
    QWidget *closeButton() const { return closer; }
    Text *titleLabel() const { return titleText; }
    Text *subtitleLabel() const { return subtitleText; }
    QScrollArea *bodyScroller() const { return scroller; }
    const std::vector<Button *> &footerButtonWidgets() const { return footerWidgets; }
    QRect panelGeometry() const;
    double maxDialogHeight() const;
    QString dialogRole() const { return roleName; }
    FocusTrap *focusTrap() const { return trap; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void themeChanged() override;

private:
    friend class DialogPanel;
    void sync();
    void relayout();
    void rebuildFooter();
    bool handleReturn();

    Binding<bool> presented;
    QWidget *host;
    QWidget *content;
    QWidget *panelWidget;
    QVBoxLayout *titles;
    Text *titleText;
    Text *subtitleText;
    QWidget *closer;
    QScrollArea *scroller;
    QWidget *footer;
    QHBoxLayout *footerRow;
    std::vector<DialogButton> buttons;
    std::vector<Button *> footerWidgets;
    std::function<void(DialogCloseGesture)> closeAction;
    std::function<void()> confirmAction;
    FocusTrap *trap;
    DialogWidth widthCase = DialogWidth::xlarge;
    DialogHeight heightCase = DialogHeight::auto_;
    DialogPosition positionCase = DialogPosition::center;
    QString roleName = QStringLiteral("dialog");
    bool backdropPressed = false;
};

} // namespace HUI
