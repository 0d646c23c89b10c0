#include "platform/desktop/KeyboardShortcut.h"
#include "tests/e2e/TavrinProcess.h"
#include "tests/support/lib/DesktopTools.h"
#include "tests/support/lib/FakeAIService.h"
#include "tests/support/lib/SecretTool.h"
#include "tests/support/lib/SessionFacility.h"
#include "tests/support/lib/TextFieldProcess.h"
#include "tests/support/lib/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QByteArray testKey = QByteArrayLiteral("sk-or-e2e-omnibar-key-0123456789");

bool press(const char *keys)
{
    return DesktopTools::xdotool({QStringLiteral("key"), QString::fromLatin1(keys)});
}

void screenshot(const QString &name)
{
    QDir().mkpath(QStringLiteral(TAVRIN_E2E_SCREENSHOTS));
    QGuiApplication::primaryScreen()->grabWindow(0).save(
        QStringLiteral(TAVRIN_E2E_SCREENSHOTS "/") + name + QStringLiteral(".png"));
}

// The app's own omnibar, opened by its Ctrl+Alt+O, runs one of the built-in AI shortcuts on the
// selection of another process's text field and puts the answer in its place.
TEST(OmnibarEndToEnd, AnAIShortcutReplacesTheSelectionInAnotherApplication)
{
    if (!DesktopTools::hasX11Desktop()
        || QStandardPaths::findExecutable(QStringLiteral("secret-tool")).isEmpty()) {
        TAVRIN_SKIP_OUTSIDE_SESSION() << "needs the private desktop session and secret-tool";
    }
    ASSERT_TRUE(SecretTool::store(QStringLiteral("com.zundra.ai"),
        QStringLiteral("openrouter-api-key"), testKey, QStringLiteral("Tavrin AI e2e")));
    FakeAIService service;
    ASSERT_TRUE(service.start());
    service.setDefault("/chat/completions",
        FakeAIService::Answer::json(200, FakeAIService::chatReply(QStringLiteral("the text"))));
    TextFieldProcess field(QStringLiteral(TAVRIN_TEXT_FIELD));
    ASSERT_TRUE(field.start());
    QTemporaryDir root;
    TavrinProcess app;
    ASSERT_TRUE(app.start(root.path(), service.baseURL())) << app.output.toStdString();
    ASSERT_TRUE(app.waitFor("[ApplicationIndexer] Indexed", 30000)) << app.output.toStdString();
    field.setText(QStringLiteral("I wrote teh text here"));
    ASSERT_TRUE(field.select(8, 8));
    ASSERT_TRUE(DesktopTools::activate(field.windowId()));

    // The hot key's grab may come a little after the tray: asked again until the panel shows.
    ASSERT_TRUE(waitUntil(
        [&] {
            if (app.count("Window shown") == 0) {
                press("ctrl+alt+o");
            }
            return app.waitFor("Window shown", 3000);
        },
        20000))
        << app.output.toStdString();
    ASSERT_TRUE(waitUntil([&] { return DesktopTools::activeWindow() != field.windowId(); }, 5000));
    ASSERT_TRUE(DesktopTools::xdotool({QStringLiteral("type"), QStringLiteral("fix gram")}));
    ASSERT_TRUE(press("Return"));
    ASSERT_TRUE(app.waitFor("AI API success", 20000)) << app.output.toStdString();
    ASSERT_EQ(service.requestCount("/chat/completions"), 1);
    const FakeAIService::Request request = service.requests("/chat/completions").at(0);
    EXPECT_TRUE(request.body.contains("teh text")) << "the selection was captured and sent";
    EXPECT_EQ(request.header("Authorization"), "Bearer " + testKey) << "the key from the keyring";
    EXPECT_EQ(field.text(), QStringLiteral("I wrote teh text here")) << "the capture left the text";
    // The panel comes back in front with the answer.
    ASSERT_TRUE(waitUntil([&] { return DesktopTools::activeWindow() != field.windowId(); }, 5000));
    screenshot(QStringLiteral("omnibar-ai-answer"));

    ASSERT_TRUE(press("Return"));
    EXPECT_TRUE(field.waitForText(QStringLiteral("I wrote the text here"), 15000))
        << field.text().toStdString() << "\n"
        << app.output.toStdString();
    EXPECT_TRUE(waitUntil([&] { return DesktopTools::activeWindow() == field.windowId(); }, 5000));
    screenshot(QStringLiteral("omnibar-replaced"));
    EXPECT_FALSE(app.output.contains(testKey));
    EXPECT_FALSE(app.output.contains("teh text")) << "the selection never reaches the log";
    ASSERT_TRUE(app.quit());
}

// A GTK application answers over the accessibility bus on a connection of its own; the first
// capture from one froze the whole program. Twenty rounds of the real app: the bus is read each
// time, each selection is sent, and the panel keeps answering its keys. The panel's key is set in
// the settings, so the test does not hang on the default.
TEST(OmnibarEndToEnd, AnAIShortcutOnAGtkEntrysSelectionAnswersRoundAfterRound)
{
    if (!DesktopTools::hasX11Desktop()
        || QStandardPaths::findExecutable(QStringLiteral("secret-tool")).isEmpty()) {
        TAVRIN_SKIP_OUTSIDE_SESSION() << "needs the private desktop session and secret-tool";
    }
    ASSERT_TRUE(SecretTool::store(QStringLiteral("com.zundra.ai"),
        QStringLiteral("openrouter-api-key"), testKey, QStringLiteral("Tavrin AI e2e")));
    FakeAIService service;
    ASSERT_TRUE(service.start());
    service.setDefault("/chat/completions",
        FakeAIService::Answer::json(200, FakeAIService::chatReply(QStringLiteral("the text"))));
    TextFieldProcess entry(QStringLiteral(TAVRIN_GTK_ENTRY));
    ASSERT_TRUE(entry.start()) << "the GTK entry did not start (python3-gi, gir1.2-gtk-3.0)";
    const QString text = QStringLiteral("I wrote teh text here, twice teh");
    entry.setText(text);

    QTemporaryDir root;
    const QString config = root.filePath(QStringLiteral("config/Zundra"));
    ASSERT_TRUE(QDir().mkpath(config));
    QFile settings(config + QStringLiteral("/settings.json"));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    QJsonObject values {{QStringLiteral("onboardingCompleted"), true},
        {QStringLiteral("KeyboardShortcuts_showOmnibar"),
            QString::fromUtf8(
                KeyboardShortcut::fromFlags(49, KeyboardShortcut::flagOption).toJson())}};
    settings.write(QJsonDocument(values).toJson());
    settings.close();
    TavrinProcess app;
    ASSERT_TRUE(app.start(root.path(), service.baseURL())) << app.output.toStdString();
    ASSERT_TRUE(app.waitFor("[ApplicationIndexer] Indexed", 30000)) << app.output.toStdString();

    constexpr int rounds = 20;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        const int start = round % 8;
        ASSERT_TRUE(DesktopTools::activate(entry.windowId()));
        ASSERT_TRUE(entry.select(start, 12));
        // The hot key's grab may come a little after the tray: asked again until the panel shows.
        ASSERT_TRUE(waitUntil(
            [&] {
                if (app.count("Window shown") <= round) {
                    press("alt+space");
                }
                return app.waitFor("Window shown", 3000, round + 1);
            },
            20000))
            << app.output.toStdString();
        ASSERT_TRUE(
            waitUntil([&] { return DesktopTools::activeWindow() != entry.windowId(); }, 5000));
        ASSERT_TRUE(DesktopTools::xdotool({QStringLiteral("type"), QStringLiteral("fix gram")}));
        ASSERT_TRUE(press("Return"));
        ASSERT_TRUE(app.waitFor("AI API success", 20000, round + 1)) << app.output.toStdString();
        ASSERT_EQ(service.requestCount("/chat/completions"), round + 1);
        const FakeAIService::Request request = service.requests("/chat/completions").back();
        EXPECT_TRUE(request.body.contains(text.mid(start, 12).toUtf8()))
            << "the selection was sent";
        // The panel comes back with the answer: Escape leaves it, a second one hides the panel.
        ASSERT_TRUE(
            waitUntil([&] { return DesktopTools::activeWindow() != entry.windowId(); }, 5000));
        ASSERT_TRUE(press("Escape"));
        ASSERT_TRUE(waitUntil(
            [&] {
                press("Escape");
                return app.waitFor("hideWindow called", 1000, round + 1);
            },
            10000))
            << app.output.toStdString();
    }
    // The panel has the focus while it reads, so the entry reports no focused element and the
    // text comes from PRIMARY: what counts is that the bus answered every time, in time.
    EXPECT_EQ(app.count("✅ [DeferredTextCapture] AT-SPI success")
            + app.count("error: -2 (no focused element)"),
        rounds)
        << "every read of the accessibility bus answered";
    EXPECT_EQ(app.count("did not answer in time"), 0);
    screenshot(QStringLiteral("omnibar-gtk-entry"));
    ASSERT_TRUE(app.quit());
}

} // namespace
