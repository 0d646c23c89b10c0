#include "SettingsFixture.h"

#include "app/recorder/TranscriptHistoryList.h"
#include "app/recorder/TranscriptHistoryView.h"
#include "app/settings/AIShortcutEditView.h"
#include "app/settings/AIShortcutsView.h"
#include "app/settings/GeneralView.h"
#include "app/settings/HomeView.h"
#include "app/settings/SettingsTab.h"
#include "app/settings/SettingsView.h"
#include "app/settings/SettingsWindow.h"
#include "app/settings/SnippetCard.h"
#include "app/settings/SnippetEditSheet.h"
#include "app/settings/TextSnippetsSettingsView.h"
#include "tests/support/lib/FakeAIService.h"
#include "tests/support/lib/SessionFacility.h"

#include "HaldenKit/Components/Button.h"
#include "HaldenKit/Components/IconButton.h"
#include "HaldenKit/Components/TextInput.h"

#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QTest>

namespace {

class SettingsWindowDesktopTest : public SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        if (QGuiApplication::platformName() != QLatin1String("xcb")) {
            TAVRIN_SKIP_OUTSIDE_SESSION() << "needs the X11 desktop";
        }
        QDir().mkpath(QStringLiteral(TAVRIN_SCREENSHOT_DIR));
    }

    std::unique_ptr<SettingsWindow> open()
    {
        auto window = std::make_unique<SettingsWindow>(SettingsWindow::Options {false, stores()});
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        settle();
        return window;
    }

    static void settle()
    {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
        }
        QTest::qWait(50); // the compositor draws the new frame
    }

    static QImage screenshot(QWidget &window, const QString &name)
    {
        settle();
        const QRect at(window.mapToGlobal(QPoint()), window.size());
        const QImage image
            = window.screen()->grabWindow(0, at.x(), at.y(), at.width(), at.height()).toImage();
        image.save(
            QStringLiteral(TAVRIN_SCREENSHOT_DIR "/settings-") + name + QStringLiteral(".png"));
        return image;
    }

    void addSnippets()
    {
        snippets.addSnippet(
            {QUuid::createUuid(), QStringLiteral("Signature"), QStringLiteral("sig"),
                QStringLiteral("Best regards,\nAda Lindqvist\nTavrin Labs"), true});
        snippets.addSnippet({QUuid::createUuid(), QStringLiteral("Home address"), QString(),
            QStringLiteral("14 Harbour Lane, Kingsport"), false});
    }

    void addHistory(int count)
    {
        const QDateTime now = clock.now();
        for (int i = count - 1; i >= 0; --i) {
            TranscriptItem item = TranscriptItem::make(
                QStringLiteral("Dictated note number %1: remember to send the quarterly figures "
                               "to the team before Friday, and <b>book</b> the room.")
                    .arg(i),
                std::nullopt, QStringLiteral("Text Editor"), 3.5 + i);
            item.date = now.addSecs(-3600 * 5 * i);
            history.add(item);
        }
    }
};

TEST_F(SettingsWindowDesktopTest, EveryPaneInLightAndDark)
{
    addHistory(4);
    addSnippets();
    for (const AppTheme appearance : {AppTheme::light, AppTheme::dark}) {
        themeManager.setCurrentTheme(appearance);
        drain();
        const Theme theme = themeManager.resolvedTheme();
        const auto window = open();
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Tavrin Settings"));
        EXPECT_EQ(
            window->size(), QSize(SettingsWindow::defaultWidth, SettingsWindow::defaultHeight));
        for (const SettingsTab &tab : settingsTabs()) {
            SCOPED_TRACE((tab.identity + QLatin1Char(' ') + theme.name).toStdString());
            window->view()->selectTab(tab.title);
            const QImage shot = screenshot(*window, tab.identity + QLatin1Char('-') + theme.name);
            ASSERT_FALSE(shot.isNull());
            EXPECT_EQ(window->view()->currentPane()->objectName(), tab.identity);
            // The pane's left margin, just past the sidebar's rule, is the window's background.
            EXPECT_EQ(shot.pixelColor(256 + 6, shot.height() - 6).rgb(),
                theme.bgColor.default_.toQColor().rgb());
        }
        QTest::keyClick(window.get(), Qt::Key_W, Qt::ControlModifier);
        EXPECT_FALSE(window->isVisible()) << "Ctrl+W closes";
    }
}

TEST_F(SettingsWindowDesktopTest, HistoryFullEmptyAndTheDeleteAlert)
{
    themeManager.setCurrentTheme(AppTheme::light);
    addHistory(40);
    const auto window = open();
    auto *home = qobject_cast<HomeView *>(window->view()->currentPane());
    ASSERT_TRUE(home);
    auto *historyView = qobject_cast<TranscriptHistoryView *>(home->history());
    ASSERT_TRUE(historyView);
    TranscriptHistoryList *list = historyView->list();
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Down);
    screenshot(*window, QStringLiteral("history-full"));
    QTest::keyClick(list, Qt::Key_Delete);
    ASSERT_TRUE(historyView->openConfirmation());
    screenshot(*window, QStringLiteral("delete-alert"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(history.transcripts().size(), 40);
    history.clearAll();
    ASSERT_TRUE(historyView->blankslate());
    screenshot(*window, QStringLiteral("history-empty"));
}

TEST_F(SettingsWindowDesktopTest, BothEditorsOverTheWindow)
{
    themeManager.setCurrentTheme(AppTheme::light);
    addSnippets();
    const auto window = open();
    window->view()->selectTab(QStringLiteral("AI Shortcuts"));
    settle();
    auto *shortcutsPane = qobject_cast<AIShortcutsView *>(window->view()->currentPane());
    ASSERT_TRUE(shortcutsPane);
    shortcutsPane->showEditSheet(aiShortcuts.shortcuts().first());
    AIShortcutEditView *editor = shortcutsPane->editor();
    ASSERT_TRUE(editor);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor->window()));
    EXPECT_EQ(editor->window()->size(), AIShortcutEditView::sheetSize);
    EXPECT_EQ(editor->window()->windowModality(), Qt::WindowModal);
    screenshot(*editor->window(), QStringLiteral("shortcut-editor"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(shortcutsPane->editor()) << "Escape closes the sheet";

    window->view()->selectTab(QStringLiteral("Snippets"));
    settle();
    auto *snippetsPane = qobject_cast<TextSnippetsSettingsView *>(window->view()->currentPane());
    ASSERT_TRUE(snippetsPane);
    SnippetCard *card = snippetsPane->cards().front();
    QTest::mouseMove(card, QPoint(card->width() / 2, card->height() / 2));
    settle();
    EXPECT_TRUE(card->actionsShown()) << "the pointer over the card shows its actions";
    screenshot(*window, QStringLiteral("snippets-hover"));
    QTest::mouseClick(card->editButton(), Qt::LeftButton);
    SnippetEditSheet *sheet = snippetsPane->editor();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet->window()));
    EXPECT_EQ(sheet->window()->size(), SnippetEditSheet::sheetSize);
    QLineEdit *trigger = sheet->triggerField()->editor();
    trigger->setFocus();
    trigger->end(false);
    QTest::keyClicks(trigger, QStringLiteral(" :)"));
    screenshot(*sheet->window(), QStringLiteral("snippet-editor"));
    EXPECT_FALSE(sheet->saveButton()->isEnabled());
    QTest::keyClick(trigger, Qt::Key_Escape);
    settle();
    EXPECT_FALSE(snippetsPane->editor());
    EXPECT_EQ(snippets.snippets().front().voiceTrigger, QStringLiteral("sig")) << "nothing saved";
}

TEST_F(SettingsWindowDesktopTest, KeyErrorsUnderTheField)
{
    FakeAIService service;
    ASSERT_TRUE(service.start());
    qputenv("TAVRIN_AI_BASE_URL", service.baseURL().toUtf8());
    themeManager.setCurrentTheme(AppTheme::light);
    aiConfig.setAPIKey(QStringLiteral("sk-or-v1-0123456789abcdef"));
    const auto window = open();
    window->view()->selectTab(QStringLiteral("General"));
    auto *general = qobject_cast<GeneralView *>(window->view()->currentPane());
    ASSERT_TRUE(general);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !general->keyField()->text().isEmpty(); }, 5000));

    struct Row
    {
        const char *shot;
        int status;
        GeneralView::KeyCheck shown;
    };
    const Row rows[] = {
        {"key-refused", 401, GeneralView::KeyCheck::refused},
        {"key-outage", 503, GeneralView::KeyCheck::failed},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.shot);
        service.enqueue("/key",
            FakeAIService::Answer::json(row.status,
                QByteArray(R"({"error":{"message":"The service is down for maintenance"}})")));
        runVoidTask(general->validateKey());
        EXPECT_EQ(general->keyCheck(), row.shown);
        screenshot(*window, QString::fromLatin1(row.shot));
    }

    // A keyring that refuses every write.
    keys.failures = 1000;
    general->keyField()->setFocus();
    settle(); // focus selects the stand-in, so typing replaces it
    QTest::keyClicks(general->keyField(), QStringLiteral("sk-or-v1-new"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !aiConfig.apiKeyWritePending(); }, 5000));
    settle();
    EXPECT_TRUE(general->keyMessage().startsWith(QStringLiteral("Could not save the API key")))
        << general->keyMessage().toStdString();
    screenshot(*window, QStringLiteral("key-keyring-error"));
    keys.failures = 0;
    qunsetenv("TAVRIN_AI_BASE_URL");
}

} // namespace
