#include "app/settings/AIShortcutEditView.h"

#include "app/ai/AIModelService.h"
#include "app/emoji/EmojiPickerModifier.h"
#include "platform/core/Text.h"

#include "HaldenKit/Components/Button.h"
#include "HaldenKit/Components/FormControl.h"
#include "HaldenKit/Components/Pressable.h"
#include "HaldenKit/Components/SelectPanel.h"
#include "HaldenKit/Components/Text.h"
#include "HaldenKit/Components/TextInput.h"
#include "HaldenKit/Components/Textarea.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString defaultModelText = QStringLiteral("Use default model");

// The emoji on a quiet inset square; "+" stands in for none.
class EmojiTile : public HUI::Pressable
{
public:
    static constexpr int side = 46;

    EmojiTile(HUI::Binding<QString> emoji, std::function<void()> action)
        : Pressable(std::move(action)), emoji(emoji)
    {
        setFixedSize(side, side);
        setAccessibleName(QStringLiteral("Choose emoji"));
        emoji.observe(this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double radius = theme().size().borderRadius.medium;
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme().bgColor.inset.toQColor());
        painter.drawRoundedRect(QRectF(rect()), radius, radius);
        QFont font = this->font();
        font.setPixelSize(28);
        painter.setFont(font);
        painter.setPen(theme().fgColor.default_.toQColor());
        const QString shown = emoji.get().isEmpty() ? QStringLiteral("+") : emoji.get();
        painter.drawText(QRectF(rect()), Qt::AlignCenter, shown);
        paintFocusRing(painter, QRectF(rect()), radius);
    }

private:
    HUI::Binding<QString> emoji;
};

HUI::Text *label(const QString &text)
{
    return new HUI::Text(text);
}

} // namespace

AIShortcutEditView::AIShortcutEditView(std::optional<AIShortcut> shortcut, AIModelService &models,
    std::function<void(const AIShortcut &)> onSave, std::function<void()> onCancel, QWidget *parent)
    : SettingsEditor(std::move(onCancel),
        QStringLiteral("⌨️ AI shortcut editor cancelled by Escape"), parent)
    , shortcut(std::move(shortcut))
    , models(models)
    , onSave(std::move(onSave))
    , name(this->shortcut ? this->shortcut->name : QString())
    , promptTemplate(this->shortcut ? this->shortcut->promptTemplate : QString())
    , emojiText(this->shortcut ? this->shortcut->emoji : QStringLiteral("✨"))
    , overrideId(this->shortcut ? this->shortcut->modelOverrideId.value_or(QString()) : QString())
{
    const auto &spacing = theme().spacing();
    QVBoxLayout *form = buildSheet(
        this->shortcut ? QStringLiteral("Edit AI Shortcut") : QStringLiteral("Add AI Shortcut"),
        QStringLiteral("shortcutEditor"), sheetSize.width());

    tile = new EmojiTile(emojiText, [this] { showEmojiPicker.set(true); });
    auto *picker = new EmojiPickerModifier(tile, emojiText, showEmojiPicker);
    nameInput = new HUI::TextInput(QStringLiteral("e.g., Fix Grammar"),
        HUI::Binding<QString>([this] { return name; },
            [this](const QString &text) {
                name = text;
                refreshSaveButton();
            }));
    nameInput->block(true);
    auto *nameRow = new QWidget;
    auto *nameLine = new QHBoxLayout(nameRow);
    nameLine->setContentsMargins(0, 0, 0, 0);
    nameLine->setSpacing(int(spacing.xsmall));
    nameLine->addWidget(picker);
    nameLine->addWidget(nameInput, 1);
    spanSheet(nameRow);
    form->addWidget(new HUI::FormControl(nameRow, label(QStringLiteral("Name"))));

    panel = new HUI::SelectPanel(isModelPickerOpen, QStringLiteral("Select a model"),
        modelItems(models.transformModels()), selectedModelItems,
        HUI::SelectPanelSelectionMode::single);
    panel->buttonLabel(modelButtonLabel(overrideId))
        .placeholderText(QStringLiteral("Search models..."))
        .overlayWidth(HUI::OverlayWidth::medium)
        .buttonBlock(true);
    spanSheet(panel);
    auto *modelForm = new HUI::FormControl(panel, label(QStringLiteral("Model")));
    modelForm->caption(QStringLiteral("Optional: override the default transform model"));
    form->addWidget(modelForm);
    selectedModelItems.observe(this, [this] {
        const QStringList chosen = selectedModelItems.get();
        overrideId = chosen.isEmpty() ? QString() : chosen.first();
        panel->buttonLabel(modelButtonLabel(overrideId));
    });
    connect(&models, &AIModelService::modelsChanged, this,
        [this] { panel->setItems(modelItems(this->models.transformModels())); });

    promptInput = new HUI::Textarea(QStringLiteral("Enter prompt template..."),
        HUI::Binding<QString>([this] { return promptTemplate; },
            [this](const QString &text) {
                promptTemplate = text;
                refreshSaveButton();
            }));
    promptInput->minHeight(150).block(true);
    // The text wraps; a sideways scroll bar would only take a line away.
    promptInput->editor()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    spanSheet(promptInput);
    auto *promptForm = new HUI::FormControl(promptInput, label(QStringLiteral("Prompt Template")));
    promptForm->caption(QStringLiteral("Use {{selectedText}} to insert the selected text"));
    form->addWidget(promptForm);
    refreshSaveButton();
}

std::vector<HUI::FilteredActionListItem> AIShortcutEditView::modelItems(std::vector<AIModel> models)
{
    std::vector<HUI::FilteredActionListItem> items;
    HUI::FilteredActionListItem fallback;
    fallback.text = defaultModelText;
    fallback.description = QStringLiteral("Uses the model from AI settings");
    items.push_back(std::move(fallback));
    std::sort(models.begin(), models.end(),
        [](const AIModel &a, const AIModel &b) { return a.id < b.id; });
    for (const AIModel &model : models) {
        HUI::FilteredActionListItem item;
        item.id = model.id;
        item.text = model.id;
        item.searchText = model.name + QLatin1Char(' ') + model.id;
        item.maxDisplayLength = 50;
        items.push_back(std::move(item));
    }
    return items;
}

QString AIShortcutEditView::modelButtonLabel(const QString &modelOverrideId)
{
    if (modelOverrideId.isEmpty()) {
        return defaultModelText;
    }
    if (Text::characterCount(modelOverrideId) <= buttonLabelLimit) {
        return modelOverrideId;
    }
    return HUI::leadingGraphemes(modelOverrideId, buttonLabelLimit) + QChar(0x2026);
}

bool AIShortcutEditView::canSave() const
{
    // Raw texts on purpose: a name of spaces is a name the user typed.
    return !name.isEmpty() && !promptTemplate.isEmpty();
}

void AIShortcutEditView::save()
{
    if (!canSave()) {
        return;
    }
    AIShortcut result;
    result.id = shortcut ? shortcut->id : QUuid::createUuid();
    result.name = name;
    result.promptTemplate = promptTemplate;
    result.emoji = emojiText.get();
    if (!overrideId.isEmpty()) {
        result.modelOverrideId = overrideId;
    }
    onSave(result);
}

void AIShortcutEditView::refreshSaveButton()
{
    saveButton()->setEnabled(canSave());
}

void AIShortcutEditView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (appeared) {
        return;
    }
    appeared = true;
    // No row is marked for a shortcut on the default model, not even "Use default model".
    if (!overrideId.isEmpty()) {
        selectedModelItems.set({overrideId});
    }
    nameInput->setFocus(Qt::OtherFocusReason);
}
