#include "SettingsFixture.h"

#include "app/settings/AppearanceView.h"
#include "app/settings/AudioView.h"
#include "app/settings/VoiceToTextSettingsView.h"

#include "HaldenKit/Components/Button.h"
#include "HaldenKit/Components/FormControl.h"
#include "HaldenKit/Components/PortalContainerView.h"
#include "HaldenKit/Components/Segment.h"
#include "HaldenKit/Components/Select.h"
#include "HaldenKit/Components/SelectMenu.h"
#include "HaldenKit/Components/Text.h"
#include "HaldenKit/Components/Textarea.h"

#include <QPlainTextEdit>

#include <QTest>

namespace {

class SettingsPanesTest : public SettingsFixture
{
protected:
    // Panes float their menus in the window's portal layer, as in the settings window.
    template<typename Pane>
    Pane *host(Pane *pane)
    {
        portal = std::make_unique<HUI::PortalContainerView>(pane);
        portal->resize(640, 700);
        portal->show();
        drain();
        return pane;
    }

    static QList<HUI::Select *> selects(QWidget *pane)
    {
        return pane->findChildren<HUI::Select *>();
    }

    static void choose(HUI::Select *select, const QString &value)
    {
        select->setOpen(true);
        QCoreApplication::processEvents();
        const auto &options = select->options();
        const QWidgetList rows = select->menuContent()->rows();
        for (std::size_t i = 0; i < options.size(); ++i) {
            if (options[i].value == value) {
                QTest::mouseClick(rows[int(i)], Qt::LeftButton);
                return;
            }
        }
        FAIL() << "no option " << value.toStdString();
    }

    static QStringList captions(QWidget *pane)
    {
        QStringList shown;
        for (auto *form : pane->findChildren<HUI::FormControl *>()) {
            shown << (form->captionView() ? form->captionView()->text() : QString());
        }
        return shown;
    }

    std::unique_ptr<HUI::PortalContainerView> portal;
};

TEST_F(SettingsPanesTest, AppearanceWritesTheChoicesAndFollowsThem)
{
    auto *pane = host(new AppearanceView(themeManager, defaults));
    const auto lists = selects(pane);
    ASSERT_EQ(lists.size(), 2);
    EXPECT_EQ(lists[0]->displayText(), QStringLiteral("Light Tavrin"));
    EXPECT_EQ(lists[1]->displayText(), QStringLiteral("Dark Tavrin"));
    EXPECT_EQ(lists[0]->options().size(), Theme::all().size());
    auto segments = pane->findChildren<HUI::Segment *>();
    ASSERT_EQ(segments.size(), 3);
    EXPECT_TRUE(segments[0]->isSelected()) << "System on a fresh installation";

    QTest::mouseClick(segments[2], Qt::LeftButton);
    EXPECT_EQ(defaults.stringValue(ThemeManager::appThemeKey), QStringLiteral("dark"));
    EXPECT_EQ(themeManager.resolvedTheme().name, QStringLiteral("dark-tavrin"));
    EXPECT_TRUE(segments[2]->isSelected());

    choose(lists[1], QStringLiteral("dark.dimmed"));
    EXPECT_EQ(defaults.stringValue(ThemeManager::darkModeThemeKey), QStringLiteral("dark.dimmed"));
    EXPECT_EQ(themeManager.resolvedTheme().name, QStringLiteral("dark.dimmed"));

    // A write from elsewhere (the settings file, another window) shows without a rebuild.
    defaults.set(ThemeManager::lightModeThemeKey, QStringLiteral("light.high-contrast"));
    EXPECT_EQ(lists[0]->displayText(), QStringLiteral("Light High Contrast"));
    themeManager.setCurrentTheme(AppTheme::light);
    drain();
    EXPECT_TRUE(segments[1]->isSelected());
    EXPECT_EQ(selects(pane), lists) << "the controls follow the stores in place";
}

TEST_F(SettingsPanesTest, AudioCaptionsFollowTheChoices)
{
    auto *pane = host(new AudioView(audioManager));
    const auto lists = selects(pane);
    ASSERT_EQ(lists.size(), 2);
    EXPECT_EQ(lists[0]->displayText(), QStringLiteral("Default"));
    EXPECT_EQ(lists[1]->displayText(), QStringLiteral("Opus"));
    EXPECT_EQ(captions(pane),
        (QStringList {AudioView::deviceCaption(false, QStringLiteral("default")),
            AudioView::formatCaption(QStringLiteral("opus"))}));

    struct Row
    {
        const char *name;
        int select;
        const char *value;
        const char *shown;
        const char *caption;
    };
    const Row rows[] {
        {"device native", 0, "system", "Use device native",
            "Always uses the device's built-in microphone, regardless of system settings"},
        {"wav", 1, "wav", "WAV", "Uncompressed audio, largest files. Best compatibility."},
        {"aac", 1, "aac", "AAC (M4A)",
            "Widely supported format. Good compression, excellent compatibility."},
        {"back to default", 0, "default", "Default",
            "Uses the system's default input device (automatically switches when you change "
            "your default microphone)"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        choose(lists[row.select], QString::fromUtf8(row.value));
        EXPECT_EQ(lists[row.select]->displayText(), QString::fromUtf8(row.shown));
        EXPECT_EQ(captions(pane)[row.select], QString::fromUtf8(row.caption));
    }
    EXPECT_EQ(defaults.stringValue(AudioManager::preferredAudioFormatKey), QStringLiteral("aac"));
    EXPECT_EQ(audioManager.preferredDeviceUID(), QStringLiteral("default"));
}

TEST(AudioViewCaptions, AFallbackWinsOverTheChoice)
{
    EXPECT_EQ(AudioView::deviceCaption(true, QStringLiteral("system")),
        QStringLiteral("⚠️ Device is not connected, using 'Default'"));
    EXPECT_EQ(AudioView::deviceCaption(false, QStringLiteral("alsa_input.usb-mic")),
        QStringLiteral("Uses the selected microphone for all recordings"));
}

TEST_F(SettingsPanesTest, DictionaryCounterCountsCharactersAndWarnsPastTheLimit)
{
    auto *pane = host(new VoiceToTextSettingsView(stores(), 1000));
    struct Row
    {
        const char *name;
        QString text;
        const char *shown;
        bool over;
    };
    const QString family = QStringLiteral("👨‍👩‍👧");
    const Row rows[] {
        {"empty", QString(), "0/1000", false},
        {"at the limit", QString(1000, QLatin1Char('a')), "1000/1000", false},
        {"one past", QString(1001, QLatin1Char('a')), "1001/1000", true},
        {"a family emoji is one", QString(999, QLatin1Char('a')) + family, "1000/1000", false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        voiceToText.setCustomDictionary(row.text);
        EXPECT_EQ(pane->counter()->text().toStdString(), row.shown);
        EXPECT_EQ(pane->counter()->resolvedColor(),
            row.over ? pane->theme().fgColor.danger : pane->theme().fgColor.muted);
        EXPECT_EQ(voiceToText.customDictionary(), row.text) << "never cut";
    }
}

TEST_F(SettingsPanesTest, VolumeChoicesReadAndWriteTheStoredGain)
{
    const auto options = VoiceToTextSettingsView::volumeOptions();
    ASSERT_EQ(options.size(), 11u);
    EXPECT_EQ(options.front(), std::make_pair(QStringLiteral("0%"), QStringLiteral("0.0")));
    EXPECT_EQ(options[7], std::make_pair(QStringLiteral("70%"), QStringLiteral("0.7")));
    EXPECT_EQ(options.back(), std::make_pair(QStringLiteral("100%"), QStringLiteral("1.0")));
    QLocale::setDefault(QLocale(QLocale::German));
    EXPECT_EQ(VoiceToTextSettingsView::volumeText(0.5), QStringLiteral("0.5"));
    EXPECT_DOUBLE_EQ(VoiceToTextSettingsView::volumeFromText(QStringLiteral("0.7")), 0.7);
    EXPECT_DOUBLE_EQ(VoiceToTextSettingsView::volumeFromText(QStringLiteral("loud")), 0.5);
    QLocale::setDefault(QLocale::c());

    voiceToText.setEnableStartRecordingSound(true);
    auto *pane = host(new VoiceToTextSettingsView(stores(), 1000));
    const auto lists = selects(pane);
    ASSERT_GE(lists.size(), 2);
    HUI::Select *volume = lists.last();
    EXPECT_EQ(volume->displayText(), QStringLiteral("50%"));
    choose(volume, QStringLiteral("0.7"));
    EXPECT_DOUBLE_EQ(voiceToText.startRecordingSoundVolume(), 0.7);
}

TEST_F(SettingsPanesTest, ResetWritesAllSixSwitchesAndThePromptFollowsItsEditor)
{
    auto *pane = host(new VoiceToTextSettingsView(stores(), 1000));
    QStringList written;
    QObject::connect(
        &defaults, &UserDefaults::changed, pane, [&](const QString &key) { written << key; });
    auto *reset = pane->findChild<HUI::Button *>(QStringLiteral("resetFormatting"));
    ASSERT_TRUE(reset);
    QTest::mouseClick(reset, Qt::LeftButton);
    EXPECT_EQ(written,
        (QStringList {VoiceToTextConfig::enableListsKey, VoiceToTextConfig::enablePunctuationKey,
            VoiceToTextConfig::enableNewLinesKey, VoiceToTextConfig::enableBacktrackKey,
            VoiceToTextConfig::enableAlternateCorrectionKey,
            VoiceToTextConfig::enableMetaCommandsKey}))
        << "even with every switch at its default";

    voiceToText.setAdvancedMode(true);
    EXPECT_FALSE(pane->resetPromptButton()->isEnabled());
    auto *editor = pane->findChild<HUI::Textarea *>(QStringLiteral("promptEditor"));
    ASSERT_TRUE(editor);
    QPlainTextEdit *field = editor->editor();
    ASSERT_TRUE(field);
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("Hi"));
    EXPECT_EQ(voiceToText.customPrompt(), QStringLiteral("Hi"));
    EXPECT_TRUE(pane->resetPromptButton()->isEnabled());
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(voiceToText.customPrompt(), std::nullopt) << "an empty editor stores no prompt";
    EXPECT_FALSE(pane->resetPromptButton()->isEnabled());
}

} // namespace
