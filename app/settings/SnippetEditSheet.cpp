#include "app/settings/SnippetEditSheet.h"

#include "HaldenKit/Components/Button.h"
#include "HaldenKit/Components/FormControl.h"
#include "HaldenKit/Components/Text.h"
#include "HaldenKit/Components/TextInput.h"
#include "HaldenKit/Components/Textarea.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

HUI::FormControl *field(const QString &label, QWidget *control, const QString &caption = {})
{
    auto *form = new HUI::FormControl(control, new HUI::Text(label));
    if (!caption.isEmpty()) {
        form->caption(caption);
    }
    return form;
}

} // namespace

SnippetEditSheet::SnippetEditSheet(std::optional<TextSnippet> snippet,
    std::function<void(const TextSnippet &)> onSave, std::function<void()> onCancel,
    QWidget *parent)
    : SettingsEditor(std::move(onCancel), {}, parent)
    , snippet(std::move(snippet))
    , onSave(std::move(onSave))
    , nameText(this->snippet ? this->snippet->name : QString())
    , triggerText(this->snippet ? this->snippet->voiceTrigger : QString())
    , expansionText(this->snippet ? this->snippet->expansionText : QString())
    , triggerEdited(this->snippet.has_value())
{
    QVBoxLayout *form
        = buildSheet(this->snippet ? QStringLiteral("Edit Snippet") : QStringLiteral("Add Snippet"),
            QStringLiteral("snippetEditor"), sheetSize.width());
    nameInput = new HUI::TextInput(QStringLiteral("Personal email"),
        HUI::Binding<QString>(
            [this] { return nameText; }, [this](const QString &text) { nameEdited(text); }));
    trigger = HUI::Binding<QString>(
        [this] { return triggerText; }, [this](const QString &text) { triggerTyped(text); });
    triggerInput = new HUI::TextInput(QStringLiteral("personal email address"), trigger);
    expansionInput = new HUI::Textarea(QStringLiteral("me@example.com"),
        HUI::Binding<QString>([this] { return expansionText; },
            [this](const QString &text) {
                expansionText = text;
                refresh();
            }));
    nameInput->block(true);
    triggerInput->block(true);
    expansionInput->minHeight(150).block(true);
    // The text wraps; a sideways scroll bar would only take a line away.
    expansionInput->editor()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (QWidget *control : {static_cast<QWidget *>(nameInput),
             static_cast<QWidget *>(triggerInput), static_cast<QWidget *>(expansionInput)}) {
        spanSheet(control);
    }
    form->addWidget(field(QStringLiteral("Name"), nameInput));
    triggerControl = field(QStringLiteral("Voice Trigger"), triggerInput,
        QStringLiteral("Leave empty to make snippet available only in the omnibar"));
    form->addWidget(triggerControl);
    form->addWidget(field(QStringLiteral("Expansion Text"), expansionInput,
        QStringLiteral("The text that will be inserted when the snippet is used")));
    refresh();
}

bool SnippetEditSheet::isValid() const
{
    // The voice marker ends at the first ")", so such a trigger could never be spoken.
    return !TextSnippet::trimmed(nameText).isEmpty()
        && !TextSnippet::trimmed(expansionText).isEmpty()
        && !triggerText.contains(QLatin1Char(')'));
}

void SnippetEditSheet::save()
{
    if (!isValid()) {
        return;
    }
    TextSnippet result;
    result.id = snippet ? snippet->id : QUuid::createUuid();
    result.name = TextSnippet::trimmed(nameText);
    result.voiceTrigger = TextSnippet::trimmed(triggerText);
    result.expansionText = TextSnippet::trimmed(expansionText);
    result.isEnabled = snippet ? snippet->isEnabled : true;
    onSave(result);
}

void SnippetEditSheet::nameEdited(const QString &text)
{
    nameText = text;
    if (!triggerEdited) {
        triggerText = text.toLower();
        // The field shows it; its own echo equals the binding and writes nothing back.
        trigger.notifyChanged();
    }
    refresh();
}

void SnippetEditSheet::triggerTyped(const QString &text)
{
    triggerText = text;
    // Typing exactly the lower-cased name keeps following it.
    if (!triggerEdited && text != nameText.toLower()) {
        triggerEdited = true;
    }
    refresh();
}

void SnippetEditSheet::refresh()
{
    const bool unmatchable = triggerText.contains(QLatin1Char(')'));
    triggerControl->validationMessage(
        unmatchable ? std::optional(closingParenthesisMessage) : std::nullopt,
        HUI::FormValidationStatus::error);
    saveButton()->setEnabled(isValid());
}

void SnippetEditSheet::showEvent(QShowEvent *event)
{
    SettingsEditor::showEvent(event);
    nameInput->setFocus(Qt::OtherFocusReason);
}
