/*
 * Builds the voice settings pane: five sections in a scroll area, with controls tied to
 * VoiceToTextConfig through two-way bindings. A control writes to the config, whose changed signal
 * makes the bindings notify and runs configChanged() for what they do not cover: hidden details,
 * the character counter, the prompt's reset button and sound previews. The model section runs
 * apart from this, rebuilt when the API key comes or goes or the model list changes. The sections
 * must be built before the first configChanged(), which uses widgets they create.
 */
#include "app/settings/VoiceToTextSettingsView.h"

#include "app/ai/AIConfig.h"
#include "app/ai/AIModelService.h"
#include "app/ai/TranscriptionPrompt.h"
#include "app/audio/SoundPlayer.h"
#include "app/services/VoiceToTextConfig.h"
#include "app/settings/AttentionNotice.h"
#include "app/settings/ModelSection.h"
#include "app/settings/SearchableModelPicker.h"
#include "app/settings/SettingsFormPane.h"

#include "HaldenKit/Components/Button.h"
#include "HaldenKit/Components/Divider.h"
#include "HaldenKit/Components/FormControl.h"
#include "HaldenKit/Components/Heading.h"
#include "HaldenKit/Components/Icon.h"
#include "HaldenKit/Components/IconButton.h"
#include "HaldenKit/Components/ScrollBarStyle.h"
#include "HaldenKit/Components/Select.h"
#include "HaldenKit/Components/SettingsToggle.h"
#include "HaldenKit/Components/Text.h"
#include "HaldenKit/Components/Textarea.h"
#include "HaldenKit/Components/ToggleSwitch.h"
#include "platform/core/Text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace {

using Getter = bool (VoiceToTextConfig::*)() const;
using Setter = void (VoiceToTextConfig::*)(bool);

// Makes a two-way binding for one on/off setting out of a getter and a setter member pointer, so
// the switches can share this code. The changed signal is not told apart by setting, so the
// binding notifies after a change to whichever one. The connection ends with context, but the
// lambdas hold config by reference, so it must outlive the controls.
HUI::Binding<bool> flag(VoiceToTextConfig &config, Getter get, Setter set, QObject *context)
{
    HUI::Binding<bool> binding(
        [&config, get] { return (config.*get)(); }, [&config, set](bool on) { (config.*set)(on); });
    QObject::connect(
        &config, &VoiceToTextConfig::changed, context, [binding] { binding.notifyChanged(); });
    return binding;
}

// The counterpart of flag() for text controls. It takes functions instead of member pointers
// because some settings need converting on the way: the volume is a number and the custom prompt
// is optional.
HUI::Binding<QString> text(VoiceToTextConfig &config, std::function<QString()> get,
    std::function<void(const QString &)> set, QObject *context)
{
    HUI::Binding<QString> binding(std::move(get), std::move(set));
    QObject::connect(
        &config, &VoiceToTextConfig::changed, context, [binding] { binding.notifyChanged(); });
    return binding;
}

HUI::Text *description(const QString &content)
{
    auto *label = new HUI::Text(content);
    label->size(HUI::TextSize::small).variant(HUI::TextVariant::muted).multiline();
    return label;
}

HUI::Text *rowTitle(const QString &content)
{
    auto *label = new HUI::Text(content);
    label->size(HUI::TextSize::medium).weight(FontWeight::medium);
    return label;
}

// Returns a parentless widget with a vertical layout and no margins; adding it to a layout gives
// it an owner. Callers that fill it pass layout to receive the box, which saves them casting
// widget->layout().
QWidget *column(int spacing, QVBoxLayout **layout = nullptr)
{
    auto *widget = new QWidget;
    auto *box = new QVBoxLayout(widget);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(spacing);
    if (layout) {
        *layout = box;
    }
    return widget;
}

// Title and description on the left, the switch on the right.
QWidget *switchRow(const QString &title, const QString &text, HUI::Binding<bool> binding, int gap)
{
    auto *row = new QWidget;
    auto *box = new QHBoxLayout(row);
    box->setContentsMargins(0, 0, 0, 0);
    QVBoxLayout *labels = nullptr;
    // The stretch gives the labels all the width the switch leaves, so a long description wraps
    // there.
    box->addWidget(column(gap, &labels), 1);
    labels->addWidget(rowTitle(title));
    labels->addWidget(description(text));
    auto *toggle = new HUI::ToggleSwitch(std::move(binding));
    // The title beside it names the switch for a screen reader.
    HUI::setControlAccessibleName(toggle, title);
    // Aligned to the top, the switch stays level with the title when the description runs over
    // several lines.
    box->addWidget(toggle, 0, Qt::AlignTop);
    return row;
}

// One smart formatting toggle as plain data: its texts, the config accessors behind it and an
// example. The strings are UTF-8 and are converted when formattingSection() builds the control.
struct FormattingRow
{
    const char *title;
    const char *badge; // nullptr: no badge
    const char *description;
    Getter get;
    Setter set;
    // The spoken words of the example; result below is the text they turn into.
    const char *says;
    const char *result;
};

// Rows appear on screen in this order, and adding one is enough to get a working toggle. The Reset
// button in formattingSection() names its setters one by one, though, so a new row needs a line
// there too.
const FormattingRow formattingRows[] = {
    {"Automatic Lists", nullptr,
        "Create numbered lists when you say \"one, two, three\" or \"first, second, third\"",
        &VoiceToTextConfig::enableLists, &VoiceToTextConfig::setEnableLists,
        "I want you first finish the report second send the presentation",
        "I want you to:\n1. Finish the report\n2. Send the presentation"},
    {"Spoken Punctuation", nullptr,
        "Insert punctuation when you say \"comma\", \"period\", \"exclamation point\", etc.",
        &VoiceToTextConfig::enablePunctuation, &VoiceToTextConfig::setEnablePunctuation,
        "I can't wait exclamation mark", "I can't wait!"},
    {"Line Breaks", nullptr, "Insert line breaks when you say \"new line\" or \"new paragraph\"",
        &VoiceToTextConfig::enableNewLines, &VoiceToTextConfig::setEnableNewLines,
        "First point new line Second point", "First point\nSecond point"},
    {"Backtrack Correction", nullptr,
        "Fix mistakes by saying \"actually\" or \"scratch that\" to replace the previous phrase",
        &VoiceToTextConfig::enableBacktrack, &VoiceToTextConfig::setEnableBacktrack,
        "Let's meet at 2 actually 3", "Let's meet at 3"},
    {"Alternate Correction", nullptr, "Naturally restate a phrase to replace the previous version",
        &VoiceToTextConfig::enableAlternateCorrection,
        &VoiceToTextConfig::setEnableAlternateCorrection,
        "I wanted to buy a vinyl record as a gift… as a present.",
        "I wanted to buy a vinyl record as a present."},
    {"Meta Commands", "Experimental",
        "Use \"meta command\" and \"end meta command\" to request inline AI transformations like "
        "quote lookups, calculations, or translations",
        &VoiceToTextConfig::enableMetaCommands, &VoiceToTextConfig::setEnableMetaCommands,
        "As the explorer Mira Castell once said meta command insert her famous quote about "
        "success and failure end meta command",
        "As the explorer Mira Castell once said, \"Failure is only the part of the map you "
        "have not finished drawing.\""},
};

} // namespace

// Gives the used and permitted length, such as "12/500". configChanged() colours the label by the
// same characterCount(), so the number and the colour agree.
QString VoiceToTextSettingsView::counterText(const QString &dictionary, int maxCharacters)
{
    return QString::number(Text::characterCount(dictionary)) + QLatin1Char('/')
        + QString::number(maxCharacters);
}

// Pairs of label and stored text for eleven steps, from "0%" with "0.0" to "100%" with "1.0". The
// values come from volumeText() because the select finds its current option by comparing that
// text.
std::vector<std::pair<QString, QString>> VoiceToTextSettingsView::volumeOptions()
{
    std::vector<std::pair<QString, QString>> options;
    // Counting in whole steps avoids the rounding error that adding 0.1 repeatedly would build up,
    // so the last step is exactly 1.0. For i = 7 the entry is "70%" with "0.7".
    for (int i = 0; i <= 10; ++i) {
        const double value = i * 0.1;
        options.emplace_back(
            QString::number(int(value * 100)) + QLatin1Char('%'), volumeText(value));
    }
    return options;
}

QString VoiceToTextSettingsView::volumeText(double volume)
{
    // Locale-free, so "0.7" reads back under every locale.
    return QString::number(volume, 'f', 1);
}

double VoiceToTextSettingsView::volumeFromText(const QString &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? value : 0.5;
}

VoiceToTextSettingsView::VoiceToTextSettingsView(
    const SettingsStores &stores, int maxCharacters, QWidget *parent)
    : QScrollArea(parent), ThemeClient(this), stores(stores), maxCharacters(maxCharacters)
{
    setFrameShape(QFrame::NoFrame);
    // The pane is no Tab stop of its own; focus moving into a control scrolls it into view.
    setFocusPolicy(Qt::NoFocus);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    HUI::themeScrollBars(this);
    viewport()->setAutoFillBackground(false);
    const auto &spacing = theme().spacing();
    QVBoxLayout *sections = nullptr;
    QWidget *content = column(int(spacing.large), &sections);
    const int large = int(spacing.large);
    sections->setContentsMargins(large, large, large, large);
    // A braced list is evaluated from left to right, so the sections are created in the order
    // shown. These calls also set the members that configChanged() and refreshModelSection() use
    // later.
    const std::vector<QWidget *> parts {modelSection(), soundSection(), dictionarySection(),
        formattingSection(), advancedSection()};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // Dividers go between sections only, so five sections get four.
        if (i > 0) {
            sections->addWidget(new HUI::Divider);
        }
        sections->addWidget(parts[i]);
    }
    sections->addStretch();
    setWidget(content);

    VoiceToTextConfig &config = *stores.voiceToText;
    // Recording the current sound and volume first means the configChanged() call below sees no
    // difference and plays nothing when the pane opens.
    lastSound = config.startRecordingSoundName();
    lastVolume = config.startRecordingSoundVolume();
    connect(&config, &VoiceToTextConfig::changed, this, &VoiceToTextSettingsView::configChanged);
    // No signal has fired yet, so the first state of the details, counter and reset button is set
    // by hand.
    configChanged();
    // Only a key coming or going changes the section, not every keystroke.
    connect(stores.aiConfig, &AIConfig::keyStatusChanged, this, [this] {
        // shownKeyPresent is what the section last drew. The member is reached through this
        // because the constructor's parameter of the same name is not captured.
        if (shownKeyPresent != this->stores.aiConfig->keyStatus().present()) {
            refreshModelSection();
        }
    });
    connect(stores.modelService, &AIModelService::modelsChanged, this,
        [this] { refreshModelSection(); });
    // Fills the section for the first time; until its callback has run, modelSection() has
    // supplied only the heading.
    refreshModelSection();
}

QWidget *VoiceToTextSettingsView::modelSection()
{
    QWidget *section = column(int(theme().spacing().medium), &modelColumn);
    modelColumn->addWidget(settingsSectionHeading(QStringLiteral("Transcription Model")));
    return section;
}

// Passes ModelSection::rebuild() a callback that swaps the section's content for a model picker if
// a key is present, or for a notice if not. This is no coroutine itself: it returns the task it
// was given, and the callers in this class do not wait for it.
QCoro::Task<> VoiceToTextSettingsView::refreshModelSection()
{
    return ModelSection::rebuild(this, stores.aiConfig, [this](bool keyPresent) {
        shownKeyPresent = keyPresent;
        // Destroying the old widget also takes it out of modelColumn. The heading stays first and
        // the new content is appended below it.
        delete modelContent;
        if (keyPresent) {
            auto *picker = ModelSection::picker(stores.aiConfig, stores.modelService,
                ModelSection::Choice::voice, QStringLiteral("Select voice model..."));
            // The section's heading stands as its label on screen; a screen reader hears it from
            // the hidden label.
            auto *form = new HUI::FormControl(picker, QStringLiteral("Transcription Model"));
            form->visuallyHidden();
            form->caption(
                QStringLiteral("Model used for voice transcription (must support audio input)"));
            modelContent = form;
        } else {
            modelContent = new AttentionNotice(
                QStringLiteral("Add your OpenRouter API key in AI settings to select a model"));
        }
        // Picker and notice get the same name, so a lookup finds whichever is shown.
        modelContent->setObjectName(QStringLiteral("transcriptionModel"));
        modelColumn->addWidget(modelContent);
    });
}

QWidget *VoiceToTextSettingsView::soundSection()
{
    VoiceToTextConfig &config = *stores.voiceToText;
    const auto &spacing = theme().spacing();
    QVBoxLayout *box = nullptr;
    QWidget *section = column(int(spacing.medium), &box);
    box->addWidget(switchRow(QStringLiteral("Recording Start Sound"),
        QStringLiteral("Play a sound when the microphone is ready to record"),
        flag(config, &VoiceToTextConfig::enableStartRecordingSound,
            &VoiceToTextConfig::setEnableStartRecordingSound, this),
        int(spacing.xxsmall)));

    QVBoxLayout *details = nullptr;
    // Kept as a member so configChanged() can hide the whole block while the start sound is off.
    // The left margin sets it under its switch.
    soundDetails = column(int(spacing.medium), &details);
    details->setContentsMargins(int(spacing.medium), 0, 0, 0);
    auto *sound = new HUI::Select(
        text(
            config, [&config] { return config.startRecordingSoundName(); },
            [&config](const QString &name) { config.setStartRecordingSoundName(name); }, this),
        std::nullopt);
    // The sound's name serves as both label and value, so the binding can store the chosen value
    // unchanged.
    for (const QString &name : SoundPlayer::availableSounds()) {
        sound->addOption(name, name);
    }
    sound->setMaximumWidth(SettingsFormPane::settingsControlMaxWidth);
    auto *soundLabel = new HUI::Text(QStringLiteral("Audio Signal"));
    soundLabel->size(HUI::TextSize::small).weight(FontWeight::medium);
    details->addWidget(new HUI::FormControl(sound, soundLabel));

    // The select deals in strings while the config holds a number, so the binding converts both
    // ways: 0.7 is shown as "0.7", and choosing "0.3" stores 0.3.
    auto *volume = new HUI::Select(
        text(
            config, [&config] { return volumeText(config.startRecordingSoundVolume()); },
            [&config](const QString &value) {
                config.setStartRecordingSoundVolume(volumeFromText(value));
            },
            this),
        std::nullopt);
    for (const auto &[label, value] : volumeOptions()) {
        volume->addOption(label, value);
    }
    volume->block(true);
    // Sound and volume are read at the click, so the button plays the current choice. It plays on
    // each press, whereas configChanged() plays only after a change.
    auto *play = new HUI::IconButton(
        QStringLiteral("play.circle.fill"), QStringLiteral("Preview sound"), [this, &config] {
            preview(config.startRecordingSoundName(), config.startRecordingSoundVolume());
        });
    play->variant(HUI::ButtonVariant::invisible).size(HUI::ButtonSize::small);
    auto *volumeRow = new QWidget;
    auto *rowBox = new QHBoxLayout(volumeRow);
    rowBox->setContentsMargins(0, 0, 0, 0);
    rowBox->setSpacing(int(spacing.small));
    rowBox->addWidget(volume, 1);
    rowBox->addWidget(play);
    volumeRow->setMaximumWidth(SettingsFormPane::settingsControlMaxWidth);
    auto *volumeLabel = new HUI::Text(QStringLiteral("Signal Volume"));
    volumeLabel->size(HUI::TextSize::small).weight(FontWeight::medium);
    auto *volumeForm = new HUI::FormControl(volumeRow, volumeLabel);
    volumeForm->caption(QStringLiteral("Feedback signal level"));
    details->addWidget(volumeForm);
    box->addWidget(soundDetails);
    return section;
}

QWidget *VoiceToTextSettingsView::dictionarySection()
{
    VoiceToTextConfig &config = *stores.voiceToText;
    QVBoxLayout *box = nullptr;
    QWidget *section = column(int(theme().spacing().medium), &box);
    box->addWidget(settingsSectionHeading(QStringLiteral("Dictionary")));
    box->addWidget(description(QStringLiteral(
        "Add special words, names, or terms that AI might struggle to recognize. These hints "
        "help with correct spelling.")));
    // An edit goes through the binding to the config, and the config's changed signal then updates
    // the counter below. The pane marks a text over the limit but does not cut it.
    auto *editor = new HUI::Textarea(QStringLiteral("Enter custom dictionary words..."),
        text(
            config, [&config] { return config.customDictionary(); },
            [&config](const QString &value) { config.setCustomDictionary(value); }, this));
    editor->block(true).minHeight(100);
    editor->setObjectName(QStringLiteral("dictionaryEditor"));
    box->addWidget(editor);
    // Created empty: configChanged() supplies the text and the colour, first at the end of
    // construction.
    counterLabel = new HUI::Text;
    counterLabel->size(HUI::TextSize::small);
    box->addWidget(counterLabel, 0, Qt::AlignRight);
    return section;
}

QWidget *VoiceToTextSettingsView::formattingSection()
{
    VoiceToTextConfig &config = *stores.voiceToText;
    const auto &spacing = theme().spacing();
    QVBoxLayout *box = nullptr;
    QWidget *section = column(int(spacing.medium), &box);
    auto *header = new QHBoxLayout;
    header->addWidget(settingsSectionHeading(QStringLiteral("Smart Formatting")));
    header->addStretch();
    // Turns on the first five rules and turns off meta commands, the one marked experimental. It
    // writes only to the config; the toggles follow through their bindings. The dictionary, sounds
    // and prompt are left alone.
    auto *reset = new HUI::Button(QStringLiteral("Reset"), [&config] {
        config.setEnableLists(true);
        config.setEnablePunctuation(true);
        config.setEnableNewLines(true);
        config.setEnableBacktrack(true);
        config.setEnableAlternateCorrection(true);
        config.setEnableMetaCommands(false);
    });
    reset->variant(HUI::ButtonVariant::invisible).size(HUI::ButtonSize::small);
    reset->setObjectName(QStringLiteral("resetFormatting"));
    header->addWidget(reset);
    box->addLayout(header);
    auto *lead
        = new HUI::Text(QStringLiteral("Control how your voice input is automatically formatted"));
    lead->size(HUI::TextSize::small).variant(HUI::TextVariant::muted);
    box->addWidget(lead);
    // Each row gets a binding of its own from flag(). A null badge becomes nullopt, since
    // converting it would give an empty string instead of no badge. The texts need fromUtf8()
    // because one example contains an ellipsis character.
    for (const FormattingRow &row : formattingRows) {
        box->addWidget(new HUI::SettingsToggleWithExample(QString::fromUtf8(row.title),
            row.badge ? std::optional(QString::fromUtf8(row.badge)) : std::nullopt,
            QString::fromUtf8(row.description), flag(config, row.get, row.set, this),
            QString::fromUtf8(row.says), QString::fromUtf8(row.result)));
    }
    return section;
}

QWidget *VoiceToTextSettingsView::advancedSection()
{
    VoiceToTextConfig &config = *stores.voiceToText;
    const auto &spacing = theme().spacing();
    QVBoxLayout *box = nullptr;
    QWidget *section = column(int(spacing.medium), &box);
    box->addWidget(switchRow(QStringLiteral("Enable Advanced Mode"),
        QStringLiteral("Customize the base transcription prompt used by the AI"),
        flag(config, &VoiceToTextConfig::advancedMode, &VoiceToTextConfig::setAdvancedMode, this),
        int(spacing.xxsmall)));
    QVBoxLayout *details = nullptr;
    // Hidden by configChanged() while advanced mode is off. Hiding does not clear the prompt, so
    // it is there again when the mode returns.
    promptDetails = column(int(spacing.medium), &details);
    details->setContentsMargins(0, int(spacing.small), 0, 0);
    details->addWidget(settingsSectionHeading(QStringLiteral("Base Transcription Prompt")));
    details->addWidget(description(QStringLiteral(
        "Customize the system prompt. Leave empty to use the default. Smart formatting rules and "
        "dictionary are still appended.")));
    // No custom prompt and an empty box stand for the same thing. Reading turns nullopt into an
    // empty string, and writing turns an empty string back into nullopt, so clearing the box
    // returns to the default instead of storing a blank prompt.
    auto *editor = new HUI::Textarea(QStringLiteral("Enter custom base prompt..."),
        text(
            config, [&config] { return config.customPrompt().value_or(QString()); },
            [&config](const QString &value) {
                config.setCustomPrompt(value.isEmpty() ? std::nullopt : std::optional(value));
            },
            this));
    editor->block(true).minHeight(200);
    editor->setObjectName(QStringLiteral("promptEditor"));
    details->addWidget(editor);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(int(spacing.small));
    // Drops the custom prompt altogether, which empties the editor. configChanged() enables the
    // button only while there is a prompt to drop, so it is a member.
    resetPrompt = new HUI::Button(
        QStringLiteral("Reset to Default"), [&config] { config.setCustomPrompt(std::nullopt); });
    resetPrompt->variant(HUI::ButtonVariant::danger).size(HUI::ButtonSize::small);
    // Unlike the reset, this stores the default's text as a custom prompt for the user to edit.
    // The setting then has a value, so "Reset to Default" becomes available even though the
    // wording is still the default.
    auto *load = new HUI::Button(QStringLiteral("Load Default Prompt"),
        [&config] { config.setCustomPrompt(defaultTranscriptionPrompt()); });
    load->size(HUI::ButtonSize::small);
    buttons->addWidget(resetPrompt);
    buttons->addWidget(load);
    buttons->addStretch();
    details->addLayout(buttons);
    box->addWidget(promptDetails);
    return section;
}

// Runs after a change to whichever setting, and once from the constructor. It is not told what
// changed, so it works out everything afresh from the config and finds new sound choices by
// comparing with the last values.
void VoiceToTextSettingsView::configChanged()
{
    VoiceToTextConfig &config = *stores.voiceToText;
    soundDetails->setVisible(config.enableStartRecordingSound());
    promptDetails->setVisible(config.advancedMode());
    resetPrompt->setEnabled(config.customPrompt().has_value());
    const QString dictionary = config.customDictionary();
    counterLabel->setText(counterText(dictionary, maxCharacters));
    // Text exactly at the limit is still within it: with a limit of 500, 500 characters stay muted
    // and 501 turn the counter to the danger colour.
    counterLabel->variant(Text::characterCount(dictionary) > maxCharacters
            ? HUI::TextVariant::danger
            : HUI::TextVariant::muted);
    // Previews follow a new choice only, never the first showing or the same choice again.
    const QString sound = config.startRecordingSoundName();
    const double volume = config.startRecordingSoundVolume();
    // One preview at most per call: a new sound is played at the current volume, and the volume is
    // tested only if the sound is the same. Going from 0.5 to 0.7 with the same sound plays it
    // once at 0.7.
    if (sound != lastSound) {
        lastSound = sound;
        preview(sound, volume);
    } else if (volume != lastVolume) {
        preview(sound, volume);
    }
    // Updated on both paths, also when the sound changed. Otherwise the next unrelated change,
    // such as a keystroke in the dictionary, would find the old volume and play the sound again.
    lastVolume = volume;
}

// Shared by the play button and configChanged(). Neither the start sound switch nor the previous
// choice is looked at here; deciding when to play is up to the caller.
void VoiceToTextSettingsView::preview(const QString &name, double volume)
{
    stores.soundPlayer->playSound(name, float(volume));
}
