#include "tests/e2e/TavrinProcess.h"
#include "tests/support/lib/DesktopTools.h"
#include "tests/support/lib/FakeAIService.h"
#include "tests/support/lib/SecretTool.h"
#include "tests/support/lib/SessionFacility.h"
#include "tests/support/lib/TextFieldProcess.h"

#include <QDir>
#include <QGuiApplication>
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

} // namespace
