#pragma once

#include "app/settings/SettingsEditor.h"
#include "app/shortcuts/TextSnippet.h"

#include "HaldenKit/Components/Binding.h"

#include <functional>
#include <optional>

namespace HUI {
class FormControl;
class TextInput;
class Textarea;
} // namespace HUI

// The form of a new or an existing text snippet: name, voice trigger and expansion text. While a
// new snippet is written the trigger follows the name, lower-cased, until the user makes it
// something else. Save hands the trimmed snippet to onSave; the owner stores it and closes.
class SnippetEditSheet : public SettingsEditor
{
    Q_OBJECT
public:
    static constexpr QSize sheetSize {500, 520};
    static inline const QString closingParenthesisMessage
        = QStringLiteral("A voice trigger cannot contain \")\"");

    SnippetEditSheet(std::optional<TextSnippet> snippet,
        std::function<void(const TextSnippet &)> onSave, std::function<void()> onCancel,
        QWidget *parent = nullptr);

    // Name and expansion text not blank (line breaks are content), and a trigger that can match.
    bool isValid() const;
    bool canSave() const override { return isValid(); }
    void save() override;

    QString name() const { return nameText; }
    QString voiceTrigger() const { return triggerText; }
    bool hasEditedVoiceTrigger() const { return triggerEdited; }

    HUI::TextInput *nameField() const { return nameInput; }
    HUI::TextInput *triggerField() const { return triggerInput; }
    HUI::FormControl *triggerForm() const { return triggerControl; }
    HUI::Textarea *expansionField() const { return expansionInput; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void nameEdited(const QString &text);
    void triggerTyped(const QString &text);
    void refresh();

    std::optional<TextSnippet> snippet;
    std::function<void(const TextSnippet &)> onSave;
    QString nameText;
    QString triggerText;
    QString expansionText;
    bool triggerEdited;
    HUI::Binding<QString> trigger;

    HUI::TextInput *nameInput;
    HUI::TextInput *triggerInput;
    HUI::FormControl *triggerControl;
    HUI::Textarea *expansionInput;
};
