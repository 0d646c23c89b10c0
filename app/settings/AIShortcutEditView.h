#pragma once

#include "app/settings/SettingsEditor.h"
#include "app/shortcuts/AIShortcut.h"

#include "HaldenKit/Components/Binding.h"
#include "HaldenKit/Components/FilteredActionListItem.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

struct AIModel;
class AIModelService;

namespace HUI {
class SelectPanel;
class TextInput;
class Textarea;
} // namespace HUI

// The form of a new or an existing AI shortcut: emoji, name, an optional model of its own and
// the prompt template. It never touches the store: Save hands the finished shortcut to onSave,
// Cancel and Escape call onCancel, and the owner closes it.
class AIShortcutEditView : public SettingsEditor
{
    Q_OBJECT
public:
    static constexpr QSize sheetSize {500, 680};
    static constexpr int buttonLabelLimit = 35;

    AIShortcutEditView(std::optional<AIShortcut> shortcut, AIModelService &models,
        std::function<void(const AIShortcut &)> onSave, std::function<void()> onCancel,
        QWidget *parent = nullptr);

    // "Use default model" first, then the transform models sorted by id.
    static std::vector<HUI::FilteredActionListItem> modelItems(std::vector<AIModel> models);
    static QString modelButtonLabel(const QString &modelOverrideId);

    bool canSave() const override;
    void save() override;

    HUI::TextInput *nameField() const { return nameInput; }
    HUI::Textarea *promptField() const { return promptInput; }
    HUI::SelectPanel *modelPanel() const { return panel; }
    QWidget *emojiTile() const { return tile; }
    QString emoji() const { return emojiText.get(); }
    void setEmoji(const QString &emoji) { emojiText.set(emoji); }
    QString modelOverrideId() const { return overrideId; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refreshSaveButton();

    std::optional<AIShortcut> shortcut;
    AIModelService &models;
    std::function<void(const AIShortcut &)> onSave;
    QString name;
    QString promptTemplate;
    HUI::Binding<QString> emojiText;
    QString overrideId;
    HUI::Binding<bool> showEmojiPicker = false;
    HUI::Binding<bool> isModelPickerOpen = false;
    HUI::Binding<QStringList> selectedModelItems = QStringList();
    bool appeared = false;

    HUI::TextInput *nameInput;
    HUI::Textarea *promptInput;
    HUI::SelectPanel *panel;
    QWidget *tile;
};
