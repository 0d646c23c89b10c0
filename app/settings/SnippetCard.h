#pragma once

#include "app/shortcuts/TextSnippet.h"

#include "HaldenKit/Components/Binding.h"
#include "HaldenKit/Theme/ThemeClient.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QGraphicsOpacityEffect;
class QHBoxLayout;
class QVariantAnimation;

namespace HUI {
class ConfirmationDialog;
class IconButton;
class Text;
class ToggleSwitch;
} // namespace HUI

// One snippet in the snippets pane: name, voice trigger chip and a two-line preview, dimmed
// while disabled. Edit, delete (after a confirmation) and the on/off switch show only while the
// pointer is over the card or the keyboard focus is inside it.
class SnippetCard
    : public QWidget
    , public HUI::ThemeClient
{
    Q_OBJECT
public:
    SnippetCard(TextSnippet snippet, std::function<void()> onEdit, std::function<void()> onToggle,
        std::function<void()> onDelete, QWidget *parent = nullptr);
    ~SnippetCard() override;

    static QString deleteMessage(const QString &name);

    // Shows a newer state of the same snippet in place: the switch keeps its focus.
    void setSnippet(const TextSnippet &snippet);
    const TextSnippet &snippet() const { return shown; }

    // Whether the actions are shown or fading in; they take clicks only then.
    bool actionsShown() const;
    // 0 at rest, 1 under the pointer or focus; the fill and the actions fade with it.
    double hoverLevel() const { return level; }
    static constexpr int hoverFadeMs = 150;
    // The delete confirmation, as the delete button opens it.
    void confirmDelete();
    // The open delete confirmation, or nullptr.
    HUI::ConfirmationDialog *deleteQuestion() const;

    HUI::Text *nameText() const { return nameLabel; }
    HUI::Text *preview() const { return previewLabel; }
    QWidget *triggerChip() const { return chip; }
    QWidget *actions() const { return actionRow; }
    HUI::IconButton *editButton() const { return edit; }
    HUI::IconButton *deleteButton() const { return remove; }
    HUI::ToggleSwitch *enabledSwitch() const { return toggle; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void refresh();
    void refreshActions();
    void showLevel(double value);

    TextSnippet shown;
    std::function<void()> onEdit;
    std::function<void()> onToggle;
    std::function<void()> onDelete;
    bool hovering = false;
    bool wanted = false;
    double level = 0;
    bool asking = false;
    // Hosted by the window, so it outlives a card removed while it is open.
    QPointer<HUI::ConfirmationDialog> question;
    HUI::Binding<bool> enabled;
    HUI::Text *nameLabel;
    QWidget *chip;
    HUI::Text *chipLabel;
    HUI::Text *previewLabel;
    QWidget *actionRow;
    HUI::IconButton *edit;
    HUI::IconButton *remove;
    HUI::ToggleSwitch *toggle;
    QGraphicsOpacityEffect *titleFade;
    QGraphicsOpacityEffect *previewFade;
    QGraphicsOpacityEffect *actionsFade;
    QVariantAnimation *hoverFade;
};
