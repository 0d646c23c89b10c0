#include "tests/app/omnibar/OmnibarFixture.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

QStringList titles(const QList<OmnibarResult> &rows)
{
    QStringList out;
    for (const OmnibarResult &row : rows) {
        out << row.title;
    }
    return out;
}

QStringList badges(const QList<OmnibarResult> &rows)
{
    QStringList out;
    for (const OmnibarResult &row : rows) {
        out << row.badge.value_or(QString());
    }
    return out;
}

AIShortcut shortcut(const QString &name,
    const QString &prompt = QStringLiteral("Fix: {{selectedText}} / {{selectedText}}"),
    std::optional<QString> modelOverride = std::nullopt)
{
    return AIShortcut {QUuid::createUuid(), name, prompt, QStringLiteral("✏️"), modelOverride};
}

TEST(OmnibarViewModel, SearchTrimsSpacesAndTabsAndPutsTheSumFirst)
{
    OmnibarFixture f;
    f.index.withApps(
        {QStringLiteral("Firefox ESR"), QStringLiteral("Files"), QStringLiteral("Terminal")});
    f.index.scanned[0].desktopFileId = QStringLiteral("firefox-esr.desktop");
    f.index.scanned[2].desktopFileId = QStringLiteral("org.gnome.Terminal.desktop");
    f.index.indexer->publishScan(f.index.scanned);
    OmnibarViewModel &m = f.make();
    struct Row
    {
        const char *name;
        QString query;
        QStringList firstTitles;
    };
    const Row rows[] = {
        {"spaces only give the default rows", QStringLiteral("  \t "),
            {QStringLiteral("Firefox ESR"), QStringLiteral("Terminal")}},
        {"outer spaces are dropped", QStringLiteral("  files\t"), {QStringLiteral("Files")}},
        {"a line break stays in the query", QStringLiteral("files\n"), {}},
        {"a sum comes first", QStringLiteral("2*3"), {QStringLiteral("6")}},
    };
    for (const Row &row : rows) {
        m.setSelectedIndex(1);
        m.setSearchText(row.query);
        EXPECT_EQ(titles(m.results()).mid(0, row.firstTitles.size()), row.firstTitles) << row.name;
        if (row.firstTitles.isEmpty()) {
            EXPECT_TRUE(m.results().isEmpty()) << row.name;
        }
        EXPECT_EQ(m.selectedIndex(), 0) << row.name;
    }
    m.setSearchText(QStringLiteral("files"));
    const QUuid first = m.results().at(0).id;
    m.setSearchText(QStringLiteral("files"));
    EXPECT_NE(m.results().at(0).id, first) << "every search makes new rows";
}

TEST(OmnibarViewModel, SelectionStopsAtBothEndsAndIgnoresANonNumberStep)
{
    OmnibarFixture f;
    f.index.withApps({QStringLiteral("Alpha"), QStringLiteral("Alpine"), QStringLiteral("Alps")});
    OmnibarViewModel &m = f.make();
    m.setSearchText(QStringLiteral("al"));
    ASSERT_EQ(m.results().size(), 3);
    m.moveSelection(-1);
    EXPECT_EQ(m.selectedIndex(), 0);
    m.moveSelection(1);
    m.moveSelection(1);
    m.moveSelection(1);
    EXPECT_EQ(m.selectedIndex(), 2);
    NotificationCenter::shared().post(OmnibarNotifications::omnibarMoveSelection, nullptr,
        {{QStringLiteral("step"), QStringLiteral("-1")}});
    EXPECT_EQ(m.selectedIndex(), 2);
    NotificationCenter::shared().post(
        OmnibarNotifications::omnibarMoveSelection, nullptr, {{QStringLiteral("step"), -2}});
    EXPECT_EQ(m.selectedIndex(), 0);

    m.setSearchText(QStringLiteral("zzzz"));
    ASSERT_TRUE(m.results().isEmpty());
    m.executeSelectedResult();
    f.advance(1000);
    EXPECT_TRUE(f.launches.empty());
    EXPECT_EQ(f.hides, 0);
}

TEST(OmnibarViewModel, DefaultRowsAreTheRecentsElseOneAppPerRole)
{
    struct Row
    {
        const char *name;
        QVariantList recents;
        QStringList titles;
        QStringList badges;
    };
    const Row rows[] = {
        {"recents in their order",
            {QStringLiteral("files.desktop"), QStringLiteral("gone.desktop"),
                QStringLiteral("calc.desktop")},
            {QStringLiteral("Files"), QStringLiteral("Calc")},
            {QStringLiteral("Recent"), QStringLiteral("Recent")}},
        {"no recent indexed: the roles", {QStringLiteral("gone.desktop")},
            {QStringLiteral("Chromium"), QStringLiteral("XTerm")},
            {QStringLiteral("App"), QStringLiteral("App")}},
        {"nothing stored: the roles", {}, {QStringLiteral("Chromium"), QStringLiteral("XTerm")},
            {QStringLiteral("App"), QStringLiteral("App")}},
    };
    for (const Row &row : rows) {
        OmnibarFixture f;
        OmnibarViewModel &m = f.make();
        EXPECT_TRUE(m.results().isEmpty()) << row.name << ": nothing indexed yet";
        f.index.defaults.set(OmnibarViewModel::recentlyLaunchedAppsKey, row.recents);
        f.index.scanned = {IndexerHarness::app(QStringLiteral("Files")),
            IndexerHarness::app(QStringLiteral("Calc")),
            IndexerHarness::app(QStringLiteral("XTerm")),
            IndexerHarness::app(QStringLiteral("Chromium")),
            IndexerHarness::app(QStringLiteral("Firefox"))};
        // Two browsers: the role takes the first of its list that is installed.
        f.index.scanned[2].desktopFileId = QStringLiteral("debian-xterm.desktop");
        f.index.scanned[3].desktopFileId = QStringLiteral("chromium.desktop");
        f.index.scanned[4].desktopFileId = QStringLiteral("org.gnome.Epiphany.desktop");
        f.index.indexer->publishScan(f.index.scanned);
        NotificationCenter::shared().post(OmnibarNotifications::omnibarWillShow);
        EXPECT_EQ(titles(m.results()), row.titles) << row.name;
        EXPECT_EQ(badges(m.results()), row.badges) << row.name;
        EXPECT_EQ(m.results().at(0).subtitle, f.index.scanned[row.recents.size() > 1 ? 0 : 3].path)
            << row.name;
    }
}

// GIO walks the applications folders when it makes and launches an entry; a folder that links
// back into itself kept it there for minutes, and with it the GUI thread that asked.
TEST(OmnibarViewModel, ReturnOnAnApplicationNeverHoldsUpTheGUIThread)
{
    QTemporaryDir data;
    const QString folder = data.filePath(QStringLiteral("share/applications"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::link(QStringLiteral("."), folder + QStringLiteral("/selfdir")));
    ASSERT_TRUE(QFile::link(QStringLiteral("../applications"), folder + QStringLiteral("/sub")));
    const QString entry = folder + QStringLiteral("/looped.desktop");
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Desktop Entry]\nType=Application\nName=Looped\nExec=true\n");
    file.close();
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.filePath(QStringLiteral("share"))));
    qputenv("XDG_DATA_DIRS", QFile::encodeName(data.filePath(QStringLiteral("none"))));

    OmnibarFixture f;
    f.realLauncher = true;
    XdgApplication looped = IndexerHarness::app(QStringLiteral("Looped"));
    looped.path = entry;
    f.index.scanned = {looped};
    f.index.indexer->publishScan(f.index.scanned);
    OmnibarViewModel &m = f.make();
    m.setSearchText(QStringLiteral("Looped"));
    ASSERT_FALSE(m.results().isEmpty());
    m.executeSelectedResult();
    // Queued behind the launch: it arrives only if the launch let the thread go.
    bool marker = false;
    QTimer::singleShot(0, [&] { marker = true; });
    EXPECT_TRUE(OmnibarFixture::settle([&] { return marker; }, 10000));
    EXPECT_EQ(f.hides, 1);
}

TEST(OmnibarViewModel, LaunchingCountsUsesAndKeepsFiveRecentsNewestFirst)
{
    OmnibarFixture f;
    const QStringList names {"A1", "A2", "A3", "A4", "A5", "A6"};
    f.index.withApps(names);
    OmnibarViewModel &m = f.make();
    m.setActivationTime(1234);
    const auto launch = [&](const QString &name) {
        m.setSearchText(name);
        ASSERT_FALSE(m.results().isEmpty());
        ASSERT_EQ(m.results().at(0).title, name);
        m.executeSelectedResult();
    };
    launch(QStringLiteral("A1"));
    EXPECT_EQ(f.index.indexer->usageCount(QStringLiteral("a1.desktop")), 2);
    EXPECT_EQ(f.hides, 1);
    EXPECT_TRUE(f.launches.empty()) << "the launch is queued behind the hide";
    QCoreApplication::processEvents();
    ASSERT_EQ(f.launches.size(), 1u);
    EXPECT_EQ(f.launches[0].path, QStringLiteral("/usr/share/applications/a1.desktop"));
    EXPECT_EQ(f.launches[0].time, 1234u);
    launch(QStringLiteral("A1"));
    EXPECT_EQ(f.index.indexer->usageCount(QStringLiteral("a1.desktop")), 3);

    for (const QString &name : names.mid(1)) {
        launch(name);
    }
    QCoreApplication::processEvents();
    const auto recents = [&] {
        return f.index.defaults.arrayValue(OmnibarViewModel::recentlyLaunchedAppsKey)
            .value_or(QVariantList {});
    };
    EXPECT_EQ(recents(),
        (QVariantList {"a6.desktop", "a5.desktop", "a4.desktop", "a3.desktop", "a2.desktop"}))
        << "the sixth drops the oldest";
    launch(QStringLiteral("A4"));
    EXPECT_EQ(recents().at(0), QStringLiteral("a4.desktop"));
    EXPECT_EQ(recents().size(), 5);
}

TEST(OmnibarViewModel, ASnippetPastesOnceTheWindowItCameFromIsActive)
{
    struct Row
    {
        const char *name;
        bool activationTakesEffect;
        qint64 pastedAfterMs;
    };
    const Row rows[] = {
        {"active at once", true, OmnibarViewModel::pasteDelayMs},
        {"never active: pasted after the wait", false,
            OmnibarViewModel::pasteDelayMs + OmnibarViewModel::activationWaitMs},
    };
    for (const Row &row : rows) {
        OmnibarFixture f;
        f.activateTakesEffect = row.activationTakesEffect;
        TextSnippet snippet {QUuid::createUuid(), QStringLiteral("Signature"), {},
            QStringLiteral("Best,\nAda"), true};
        f.index.snippets = {snippet};
        f.index.make().reindexSnippets();
        OmnibarViewModel &m = f.make();
        m.setSearchText(QStringLiteral("signature"));
        ASSERT_EQ(m.results().size(), 1) << row.name;
        EXPECT_EQ(m.results().at(0).badge, QStringLiteral("Snippet"));
        EXPECT_EQ(m.results().at(0).subtitle, QStringLiteral("Best,\nAda"));
        m.executeSelectedResult();
        EXPECT_EQ(f.hides, 1) << row.name;
        EXPECT_EQ(f.activations, std::vector<quint32> {7}) << row.name;
        f.advance(row.pastedAfterMs - 1);
        EXPECT_TRUE(f.pastes.isEmpty()) << row.name;
        f.advance(1);
        EXPECT_EQ(f.pastes, QStringList {QStringLiteral("Best,\nAda")}) << row.name;
        f.advance(2000);
        EXPECT_EQ(f.pastes.size(), 1) << row.name;
        EXPECT_EQ(f.index.indexer->usageCount(uuidText(snippet.id)), 2) << row.name;
    }
}

TEST(OmnibarViewModel, AShortcutShowsLoadingFromTheCaptureAndSendsTheFilledPrompt)
{
    OmnibarFixture f;
    f.captureDelayMs = 300;
    f.ai.service.enqueue("/chat/completions", OmnibarFixture::answer(QStringLiteral("the text")));
    OmnibarViewModel &m = f.make();
    m.executeAIShortcut(shortcut(QStringLiteral("Fix spelling")));
    EXPECT_TRUE(m.showAIResultView());
    EXPECT_TRUE(m.aiResultLoading()) << "the capture is already shown as work";
    EXPECT_EQ(m.currentAIShortcutName(), QStringLiteral("Fix spelling"));
    EXPECT_EQ(f.captures, 0);
    f.advance(300);
    ASSERT_TRUE(OmnibarFixture::settle([&] { return !m.aiResultText().isEmpty(); }));
    EXPECT_FALSE(m.aiResultLoading());
    EXPECT_FALSE(m.aiResultIsError());
    EXPECT_EQ(m.aiResultText(), QStringLiteral("the text"));
    ASSERT_EQ(f.chats().size(), 1u);
    EXPECT_EQ(
        OmnibarFixture::userMessage(f.chats()[0]), QStringLiteral("Fix: teh text / teh text"));
    EXPECT_TRUE(OmnibarFixture::settle([&] { return f.aiShortcutCount() == 1; }));

    m.pasteAIResult();
    EXPECT_FALSE(m.showAIResultView());
    EXPECT_EQ(f.hides, 1);
    f.advance(OmnibarViewModel::pasteDelayMs);
    EXPECT_EQ(f.pastes, QStringList {QStringLiteral("the text")});
}

TEST(OmnibarViewModel, WithoutSelectedTextTheTypedInputRunsWithoutAnalytics)
{
    OmnibarFixture f;
    f.captured = std::nullopt;
    f.ai.service.enqueue("/chat/completions", OmnibarFixture::answer(QStringLiteral("done")));
    OmnibarViewModel &m = f.make();
    m.executeAIShortcut(
        shortcut(QStringLiteral("Shorten"), QStringLiteral("Shorten {{selectedText}}")));
    ASSERT_TRUE(OmnibarFixture::settle([&] { return m.needsManualTextInput(); }));
    EXPECT_FALSE(m.aiResultLoading());
    ASSERT_TRUE(m.pendingShortcut());

    m.setManualInputText(QStringLiteral(" \n\t "));
    m.executeWithManualInput();
    EXPECT_TRUE(m.needsManualTextInput()) << "blank input changes nothing";

    m.setManualInputText(QStringLiteral("  a long sentence \n"));
    m.executeWithManualInput();
    EXPECT_FALSE(m.needsManualTextInput());
    EXPECT_TRUE(m.aiResultLoading());
    EXPECT_TRUE(m.manualInputText().isEmpty());
    ASSERT_TRUE(OmnibarFixture::settle([&] { return m.aiResultText() == QStringLiteral("done"); }));
    ASSERT_EQ(f.chats().size(), 1u);
    EXPECT_EQ(OmnibarFixture::userMessage(f.chats()[0]), QStringLiteral("Shorten a long sentence"));
    EXPECT_EQ(f.aiShortcutCount(), 0);
}

TEST(OmnibarViewModel, AnOverrideIsUsedOnlyWhenTheCatalogueHasThatExactId)
{
    struct Row
    {
        const char *name;
        QString overrideId;
        bool usesOverride;
    };
    const Row rows[] = {
        {"exact id", QStringLiteral("acme/Writer-1"), true},
        {"other case", QStringLiteral("acme/writer-1"), false},
        {"unknown", QStringLiteral("acme/None"), false},
    };
    for (const Row &row : rows) {
        OmnibarFixture f;
        AIModel writer;
        writer.id = QStringLiteral("acme/Writer-1");
        writer.inputModalities = {QStringLiteral("text")};
        writer.outputModalities = {QStringLiteral("text")};
        writer.supportedParameters = {QStringLiteral("response_format")};
        AIModel fallback = AIModel::fallbackTransformModel();
        fallback.supportedParameters = writer.supportedParameters;
        f.useModels({fallback, writer});
        f.ai.service.enqueue("/chat/completions", OmnibarFixture::answer(QStringLiteral("ok")));
        OmnibarViewModel &m = f.make();
        m.executeAIShortcut(
            shortcut(QStringLiteral("Write"), QStringLiteral("{{selectedText}}"), row.overrideId));
        ASSERT_TRUE(OmnibarFixture::settle([&] { return !m.aiResultText().isEmpty(); }))
            << row.name;
        ASSERT_EQ(f.chats().size(), 1u) << row.name;
        const QString sent = f.chats()[0].jsonBody().value(QStringLiteral("model")).toString();
        EXPECT_EQ(sent,
            row.usesOverride ? QStringLiteral("acme/Writer-1")
                             : AIModel::fallbackTransformModel().id)
            << row.name;
    }
}

TEST(OmnibarViewModel, WithoutAKeyNothingIsSentAndNothingCanBePasted)
{
    OmnibarFixture f;
    f.ai.setKey(std::nullopt);
    int settingsRequests = 0;
    NotificationCenter::shared().observe(QStringLiteral("OpenSettingsWindow"), &f.context,
        [&](const Notification &) { ++settingsRequests; });
    OmnibarViewModel &m = f.make();
    m.executeAIShortcut(shortcut(QStringLiteral("Fix")));
    ASSERT_TRUE(OmnibarFixture::settle([&] { return !m.aiResultText().isEmpty(); }));
    EXPECT_EQ(m.aiResultText(), OmnibarViewModel::noAPIKeyText);
    ASSERT_TRUE(m.aiErrorAction());
    EXPECT_TRUE(f.chats().empty());

    m.pasteAIResult();
    m.executeSelectedResult();
    f.advance(2000);
    EXPECT_TRUE(f.pastes.isEmpty()) << "an error never replaces the user's selection";
    EXPECT_TRUE(m.showAIResultView());
    m.aiErrorAction()();
    EXPECT_EQ(settingsRequests, 1);
    EXPECT_EQ(f.aiShortcutCount(), 0);
}

TEST(OmnibarViewModel, ALateAnswerNeverShowsAndItsRequestIsDropped)
{
    struct Row
    {
        const char *name;
        std::function<void(OmnibarFixture &, OmnibarViewModel &)> leave;
        QString shownText;
    };
    const Row rows[] = {
        {"dismissed", [](OmnibarFixture &, OmnibarViewModel &m) { m.dismissAIResult(); },
            QString()},
        {"hidden", [](OmnibarFixture &, OmnibarViewModel &m) { m.panelDidHide(); }, QString()},
        {"superseded",
            [](OmnibarFixture &, OmnibarViewModel &m) {
                m.executeAIShortcut(shortcut(QStringLiteral("Second")));
            },
            QStringLiteral("second answer")},
    };
    for (const Row &row : rows) {
        OmnibarFixture f;
        f.ai.service.enqueue(
            "/chat/completions", OmnibarFixture::answer(QStringLiteral("first answer"), 800));
        f.ai.service.enqueue(
            "/chat/completions", OmnibarFixture::answer(QStringLiteral("second answer")));
        OmnibarViewModel &m = f.make();
        m.executeAIShortcut(shortcut(QStringLiteral("First")));
        ASSERT_TRUE(OmnibarFixture::settle([&] { return f.chats().size() == 1; })) << row.name;
        row.leave(f, m);
        EXPECT_FALSE(m.aiResultLoading() && row.shownText.isEmpty()) << row.name;
        ASSERT_TRUE(OmnibarFixture::settle([&] { return AIHTTPClient::activeCount() == 0; }))
            << row.name;
        // The marker: the first answer would have arrived by now.
        OmnibarFixture::settle([] { return false; }, 1000);
        EXPECT_EQ(m.aiResultText(), row.shownText) << row.name;
        OmnibarFixture::settle(
            [&] { return f.aiShortcutCount() > 0; }, row.shownText.isEmpty() ? 100 : 5000);
        EXPECT_EQ(f.aiShortcutCount(), row.shownText.isEmpty() ? 0 : 1) << row.name;
        EXPECT_TRUE(f.pastes.isEmpty()) << row.name;
    }
}

TEST(OmnibarViewModel, CopyLeavesTheAnswerOnTheClipboardButNeverAnEmptyText)
{
    OmnibarFixture f;
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("the user's"));
    f.ai.service.enqueue(
        "/chat/completions", OmnibarFixture::answer(QStringLiteral("copied"), 300));
    OmnibarViewModel &m = f.make();
    m.executeAIShortcut(shortcut(QStringLiteral("Fix")));
    m.copyAIResult();
    EXPECT_EQ(clipboard->text(), QStringLiteral("the user's")) << "nothing to copy while loading";
    EXPECT_TRUE(m.showAIResultView());
    ASSERT_TRUE(OmnibarFixture::settle([&] { return !m.aiResultText().isEmpty(); }));
    m.copyAIResult();
    EXPECT_EQ(clipboard->text(), QStringLiteral("copied"));
    EXPECT_FALSE(m.showAIResultView());
    EXPECT_EQ(f.hides, 1);
    f.advance(1000);
    EXPECT_TRUE(f.pastes.isEmpty());
    EXPECT_TRUE(f.activations.empty());
}

} // namespace
