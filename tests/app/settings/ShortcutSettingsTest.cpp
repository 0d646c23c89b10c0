#include "SettingsFixture.h"

#include "app/emoji/EmojiPicker.h"
#include "app/settings/AIShortcutEditView.h"
#include "app/settings/AIShortcutsView.h"
#include "app/settings/SearchableModelPicker.h"
#include "platform/core/Log.h"

#include "HaldenKit/Components/Blankslate.h"
#include "HaldenKit/Components/Button.h"
#include "HaldenKit/Components/Heading.h"
#include "HaldenKit/Components/IconButton.h"
#include "HaldenKit/Components/PortalContainerView.h"
#include "HaldenKit/Components/SelectPanel.h"
#include "HaldenKit/Components/TextInput.h"
#include "HaldenKit/Components/Textarea.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>

namespace {

AIModel model(const QString &id, const QString &name, QStringList input = {QStringLiteral("text")})
{
    AIModel made;
    made.id = id;
    made.name = name;
    made.inputModalities = std::move(input);
    made.supportedParameters = {QStringLiteral("response_format")};
    return made;
}

class ShortcutSettingsTest : public SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        // A catalogue of its own: the fixture's read the empty cache and holds the built-in list.
        models.saveToCache({model(QStringLiteral("z-ai/glm"), QStringLiteral("GLM")),
            model(QStringLiteral("B/upper"), QStringLiteral("Upper")),
            model(QStringLiteral("a/listener"), QStringLiteral("Whisperer"),
                {QStringLiteral("text"), QStringLiteral("audio")})});
        catalogue
            = std::make_unique<AIModelService>(defaults, QStringLiteral("http://127.0.0.1:9"));
    }

    // Editors and panes float their pickers in a portal layer, as in the settings window.
    template<typename View>
    View *host(View *view)
    {
        window = std::make_unique<HUI::PortalContainerView>(view);
        window->resize(700, 700);
        window->show();
        drain();
        return view;
    }

    AIShortcutsView *pane(bool withKey)
    {
        if (withKey) {
            aiConfig.setAPIKey(QStringLiteral("sk-or-v1-test"));
        }
        SettingsStores all = stores();
        all.modelService = catalogue.get();
        auto *view = new AIShortcutsView(all);
        QSignalSpy decided(view, &AIShortcutsView::modelSectionShown);
        host(view);
        EXPECT_TRUE(view->modelSectionDecided() || decided.wait(5000))
            << "the keyring read answers";
        return view;
    }

    static void type(QWidget *field, const QString &text)
    {
        field->setFocus();
        QTest::keyClicks(field, text);
    }

    std::unique_ptr<AIModelService> catalogue;
    std::unique_ptr<HUI::PortalContainerView> window;
};

TEST_F(ShortcutSettingsTest, PickerRowsAreSortedByIdAndFoundByName)
{
    const auto items = SearchableModelPicker::selectPanelItems(catalogue->transformModels());
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].id, QStringLiteral("B/upper")) << "plain order: capitals first";
    EXPECT_EQ(items[1].id, QStringLiteral("a/listener"));
    EXPECT_EQ(items[1].trailingVisual->symbol, QStringLiteral("waveform"));
    EXPECT_FALSE(items[2].trailingVisual) << "a text model has no waveform";
    EXPECT_EQ(HUI::filterActionListItems(items, QStringLiteral("whisp")), std::vector<int> {1});
    EXPECT_EQ(items[0].maxDisplayLength, SearchableModelPicker::rowTextLimit);

    struct Row
    {
        const char *name;
        QString selection;
        QString shown;
    };
    const QString forty(40, QLatin1Char('m'));
    const Row rows[] {
        {"none", QString(), QStringLiteral("Pick...")},
        {"forty", forty, forty},
        {"forty-one", forty + QLatin1Char('x'), forty + QChar(0x2026)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(
            SearchableModelPicker::buttonText(row.selection, QStringLiteral("Pick...")), row.shown);
    }
}

TEST_F(ShortcutSettingsTest, PickerAndBindingFollowEachOther)
{
    HUI::Binding<QString> chosen(QStringLiteral("z-ai/glm"));
    auto *picker = host(
        new SearchableModelPicker(chosen, catalogue->transformModels(), QStringLiteral("Pick...")));
    EXPECT_EQ(picker->selectedItems(), QStringList {QStringLiteral("z-ai/glm")});
    EXPECT_EQ(picker->panel()->triggerButtonLabel(), QStringLiteral("z-ai/glm"));

    picker->panel()->handleItemSelect(QStringLiteral("a/listener"));
    EXPECT_EQ(chosen.get(), QStringLiteral("a/listener"));

    chosen.set(QStringLiteral("B/upper"));
    EXPECT_EQ(picker->selectedItems(), QStringList {QStringLiteral("B/upper")});
    chosen.set(QString());
    EXPECT_EQ(picker->selectedItems(), QStringList {QStringLiteral("B/upper")})
        << "an emptied id leaves the row marked";
    EXPECT_EQ(picker->panel()->triggerButtonLabel(), QStringLiteral("Pick..."));
    chosen.set(QStringLiteral("gone/model"));
    EXPECT_EQ(picker->panel()->triggerButtonLabel(), QStringLiteral("gone/model"))
        << "an id no longer offered still shows";
}

TEST_F(ShortcutSettingsTest, NewShortcutEditorStartsEmptyAndSavesOnlyWithNameAndPrompt)
{
    std::optional<AIShortcut> saved;
    int cancels = 0;
    auto *editor = host(new AIShortcutEditView(
        std::nullopt, *catalogue, [&](const AIShortcut &shortcut) { saved = shortcut; },
        [&] { ++cancels; }));
    EXPECT_EQ(editor->title()->text(), QStringLiteral("Add AI Shortcut"));
    EXPECT_EQ(editor->emoji(), QStringLiteral("✨"));
    EXPECT_EQ(editor->modelPanel()->triggerButtonLabel(), QStringLiteral("Use default model"));
    EXPECT_FALSE(editor->saveButton()->isEnabled());

    QLineEdit *name = editor->nameField()->editor();
    QPlainTextEdit *prompt = editor->promptField()->editor();
    type(name, QStringLiteral("   "));
    EXPECT_FALSE(editor->saveButton()->isEnabled()) << "a name alone";
    type(prompt, QStringLiteral("Fix: {{selectedText}}"));
    EXPECT_TRUE(editor->saveButton()->isEnabled()) << "spaces count as a name";
    prompt->clear();
    EXPECT_FALSE(editor->saveButton()->isEnabled());
    QTest::keyClick(prompt, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_FALSE(saved) << "Ctrl+Return does nothing while Save is disabled";

    type(prompt, QStringLiteral("Shorten"));
    editor->setEmoji(QString());
    QTest::keyClick(prompt, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(saved);
    EXPECT_FALSE(saved->id.isNull());
    EXPECT_EQ(saved->name, QStringLiteral("   ")) << "saved exactly as typed";
    EXPECT_EQ(saved->promptTemplate, QStringLiteral("Shorten")) << "Ctrl+Return adds no line";
    EXPECT_EQ(saved->emoji, QString());
    EXPECT_EQ(saved->modelOverrideId, std::nullopt);
    EXPECT_EQ(cancels, 0);
}

// The sheet is read top to bottom: Tab went to Cancel and Save first (made before the form) and
// the editor itself was a nameless stop; Space on the emoji tile opened nothing.
TEST_F(ShortcutSettingsTest, TabFollowsTheSheetInReadingOrderAndSpaceOpensTheEmojiPicker)
{
    AIShortcut existing {QUuid::createUuid(), QStringLiteral("Fix"),
        QStringLiteral("Fix: {{selectedText}}"), QStringLiteral("🔧"), std::nullopt};
    auto *editor = host(new AIShortcutEditView(
        existing, *catalogue, [](const AIShortcut &) {}, [] {}));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    EXPECT_EQ(editor->focusPolicy(), Qt::NoFocus);
    editor->emojiTile()->setFocus(Qt::TabFocusReason);
    QList<QWidget *> order;
    for (int i = 0; i < 5; ++i) {
        QWidget *at = QApplication::focusWidget();
        const bool text = qobject_cast<QPlainTextEdit *>(at) != nullptr;
        QTest::keyClick(at, Qt::Key_Tab, text ? Qt::ControlModifier : Qt::NoModifier);
        order << QApplication::focusWidget();
    }
    EXPECT_EQ(order,
        (QList<QWidget *> {editor->nameField()->editor(), editor->modelPanel()->trigger(),
            editor->promptField()->editor(), editor->cancelButton(), editor->saveButton()}));

    auto *picker = editor->findChild<EmojiPicker *>();
    ASSERT_NE(picker, nullptr);
    EXPECT_FALSE(picker->isVisible());
    editor->emojiTile()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(editor->emojiTile(), Qt::Key_Space);
    drain();
    EXPECT_TRUE(picker->isVisible()) << "Space opens the picker as a click does";
}

TEST_F(ShortcutSettingsTest, EditingKeepsTheIdAndTheDefaultModelRowClearsTheOverride)
{
    AIShortcut existing {QUuid::createUuid(), QStringLiteral("Translate"),
        QStringLiteral("To French: {{selectedText}}"), QStringLiteral("🇫🇷"),
        QStringLiteral("z-ai/glm")};
    std::optional<AIShortcut> saved;
    auto *editor = host(new AIShortcutEditView(
        existing, *catalogue, [&](const AIShortcut &shortcut) { saved = shortcut; }, [] {}));
    EXPECT_EQ(editor->title()->text(), QStringLiteral("Edit AI Shortcut"));
    EXPECT_EQ(editor->modelPanel()->triggerButtonLabel(), QStringLiteral("z-ai/glm"));
    editor->modelPanel()->handleItemSelect(QString());
    EXPECT_EQ(editor->modelPanel()->triggerButtonLabel(), QStringLiteral("Use default model"));
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->id, existing.id);
    EXPECT_EQ(saved->modelOverrideId, std::nullopt);
    EXPECT_EQ(saved->emoji, existing.emoji);

    const auto items = AIShortcutEditView::modelItems(catalogue->transformModels());
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].text, QStringLiteral("Use default model"));
    EXPECT_EQ(items[0].id, QString());
    EXPECT_EQ(items[1].id, QStringLiteral("B/upper"));
    const QString forty = QString(35, QLatin1Char('m')) + QStringLiteral("12345");
    EXPECT_EQ(
        AIShortcutEditView::modelButtonLabel(forty), QString(35, QLatin1Char('m')) + QChar(0x2026));
    EXPECT_EQ(AIShortcutEditView::modelButtonLabel(forty.left(35)), forty.left(35));
}

TEST_F(ShortcutSettingsTest, EscapeCancelsTheEditorAndGoesNoFurther)
{
    Log::Capture log;
    int cancels = 0;
    bool saved = false;
    auto *editor = host(new AIShortcutEditView(
        std::nullopt, *catalogue, [&](const AIShortcut &) { saved = true; }, [&] { ++cancels; }));
    QWidget *name = editor->nameField()->editor();
    type(name, QStringLiteral("Draft"));
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(name, &escape);
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(escape.isAccepted()) << "consumed";
    EXPECT_FALSE(saved);
    EXPECT_TRUE(log.contains(QStringLiteral("cancelled by Escape")));
}

TEST_F(ShortcutSettingsTest, PaneShowsTheDefaultModelOnlyWithAKey)
{
    {
        auto *view = pane(false);
        EXPECT_FALSE(view->modelPicker());
        EXPECT_FALSE(view->findChild<QWidget *>(QStringLiteral("defaultModel")));
        EXPECT_TRUE(view->addButton()->isVisible());
    }
    auto *view = pane(true);
    ASSERT_TRUE(view->modelPicker());
    EXPECT_EQ(
        view->modelPicker()->panel()->triggerButtonLabel(), aiConfig.defaultTransformModelId());
    view->modelPicker()->panel()->handleItemSelect(QStringLiteral("z-ai/glm"));
    EXPECT_EQ(
        defaults.stringValue(AIConfig::defaultTransformModelIdKey), QStringLiteral("z-ai/glm"));

    aiConfig.setAPIKey(std::nullopt);
    EXPECT_TRUE(QTest::qWaitFor([view] { return !view->modelPicker(); }, 5000))
        << "removing the key hides the section in place";
}

// Icon buttons put into a widget while it watches: the table's cells are built with theirs.
class MadeIconButtons : public QObject
{
public:
    MadeIconButtons() { QCoreApplication::instance()->installEventFilter(this); }
    ~MadeIconButtons() override { QCoreApplication::instance()->removeEventFilter(this); }

    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::ChildAdded
            && qobject_cast<HUI::IconButton *>(static_cast<QChildEvent *>(event)->child())) {
            ++count;
        }
        return false;
    }
};

TEST_F(ShortcutSettingsTest, OpeningThePaneMakesEachRowsCellsOnce)
{
    ASSERT_GE(aiShortcuts.shortcuts().size(), 2);
    MadeIconButtons made;
    auto *view = pane(false);
    const int shown = int(view->table()->findChildren<HUI::IconButton *>().size());
    // Edit and delete in every row, each made once; and the two of the one sample row the
    // table measures its row height with.
    EXPECT_EQ(shown, 2 * int(aiShortcuts.shortcuts().size()));
    EXPECT_EQ(made.count, shown + 2);
}

TEST_F(ShortcutSettingsTest, PaneAddsEditsAndDeletesThroughTheStore)
{
    aiShortcuts.setShortcuts({});
    aiShortcuts.saveShortcuts();
    auto *view = pane(false);
    EXPECT_TRUE(view->blankslate()->isVisible());
    EXPECT_FALSE(view->table()->isVisible());

    QSignalSpy announced(&aiShortcuts, &AIShortcutManager::shortcutsChanged);
    QTest::mouseClick(view->addButton(), Qt::LeftButton);
    ASSERT_TRUE(view->editor());
    view->editor()->cancel();
    drain();
    EXPECT_FALSE(view->editor());
    EXPECT_EQ(announced.count(), 0) << "cancelling touches nothing";

    for (const char *name : {"First", "Second"}) {
        QTest::mouseClick(view->addButton(), Qt::LeftButton);
        AIShortcutEditView *editor = view->editor();
        ASSERT_TRUE(editor);
        type(editor->nameField()->editor(), QString::fromUtf8(name));
        type(editor->promptField()->editor(), QStringLiteral("Do {{selectedText}}"));
        QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
        drain();
    }
    EXPECT_FALSE(view->editor()) << "saving closes the sheet";
    ASSERT_EQ(aiShortcuts.shortcuts().size(), 2);
    EXPECT_EQ(aiShortcuts.shortcuts().last().name, QStringLiteral("Second")) << "added last";
    EXPECT_TRUE(view->table()->isVisible());
    EXPECT_FALSE(view->blankslate()->isVisible());
    EXPECT_EQ(view->table()->data().size(), 2u);

    AIShortcut first = aiShortcuts.shortcuts().first();
    view->showEditSheet(first);
    ASSERT_TRUE(view->editor());
    QLineEdit *renamed = view->editor()->nameField()->editor();
    EXPECT_EQ(renamed->text(), QStringLiteral("First"));
    renamed->end(false);
    type(renamed, QStringLiteral(" renamed"));
    EXPECT_EQ(renamed->text(), QStringLiteral("First renamed"));
    QTest::mouseClick(view->editor()->saveButton(), Qt::LeftButton);
    drain();
    EXPECT_EQ(aiShortcuts.shortcuts().first().name, QStringLiteral("First renamed"))
        << "in its row";
    EXPECT_EQ(aiShortcuts.shortcuts().first().id, first.id);

    AIShortcutManager stored(defaults);
    EXPECT_EQ(stored.shortcuts(), aiShortcuts.shortcuts()) << "written through";
    const QList<AIShortcut> all = aiShortcuts.shortcuts();
    for (const AIShortcut &shortcut : all) {
        view->deleteShortcut(shortcut.id);
    }
    EXPECT_TRUE(aiShortcuts.shortcuts().isEmpty());
    EXPECT_TRUE(view->blankslate()->isVisible()) << "the blank slate at once";
    EXPECT_TRUE(AIShortcutManager(defaults).shortcuts().isEmpty()) << "the empty list is stored";
}

} // namespace
