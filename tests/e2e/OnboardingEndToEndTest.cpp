// The real app on a first run resumed at the tutorial: a dictation tried there lands in the
// onboarding's own text area, and finishing hands over to the settings window.
#include "platform/core/UserDefaults.h"
#include "tests/e2e/TavrinProcess.h"
#include "tests/support/lib/CommandTool.h"
#include "tests/support/lib/DesktopTools.h"
#include "tests/support/lib/FakeAIService.h"
#include "tests/support/lib/SecretTool.h"
#include "tests/support/lib/SessionFacility.h"
#include "tests/support/lib/TextFieldProcess.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The same words are spoken by espeak-ng, returned in the fake service's reply and expected in the
// text area. The reply is the same whatever audio arrives, so the comparison does not measure
// recognition quality.
const QString spokenText = QStringLiteral("hello from the onboarding");
const QByteArray testKey = QByteArrayLiteral("sk-or-e2e-onboarding-0123456789");
const QString keyService = QStringLiteral("com.zundra.ai");
const QString keyAccount = QStringLiteral("openrouter-api-key");

using CommandTool::run;

// The condition never holds, so waitUntil runs to its timeout: a fixed pause, for changes the test
// has no signal to wait for.
void settle(int ms)
{
    waitUntil([] { return false; }, ms);
}

// The window's id, once the window manager shows a window of that title.
quint32 windowNamed(const QString &title, int timeoutMs)
{
    // Stays 0 when the time runs out, as the result of waitUntil is dropped; callers must check
    // for 0.
    quint32 id = 0;
    waitUntil(
        [&] {
            QByteArray out;
            // xdotool reads the name as a regular expression. The anchors demand the whole title,
            // and special characters in a title would act as a pattern.
            if (run(QStringLiteral("xdotool"),
                    {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                        QStringLiteral("--name"), QLatin1Char('^') + title + QLatin1Char('$')},
                    {}, &out)) {
                // With several matches, one id per line, the first is taken. Empty or non-numeric
                // output converts to 0, which keeps the polling going.
                id = out.split('\n').value(0).trimmed().toUInt();
            }
            return id != 0;
        },
        timeoutMs);
    return id;
}

TEST(OnboardingEndToEnd, ATutorialDictationLandsInItsTextAreaAndFinishingOpensSettings)
{
    if (!DesktopTools::hasX11Desktop() || qEnvironmentVariableIsEmpty("TAVRIN_MIC_FEED_SINK")) {
        TAVRIN_SKIP_OUTSIDE_SESSION() << "needs the private desktop session";
    }
    for (const char *tool : {"espeak-ng", "paplay", "secret-tool", "xclip"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            TAVRIN_SKIP_OUTSIDE_SESSION() << tool << " is not installed";
        }
    }
    // Declared before the app, so it is destroyed after it and the directory outlasts the process
    // object that uses it.
    QTemporaryDir root;
    ASSERT_TRUE(
        SecretTool::store(keyService, keyAccount, testKey, QStringLiteral("Tavrin AI e2e")));
    const QString speech = root.filePath(QStringLiteral("speech.wav"));
    ASSERT_TRUE(run(QStringLiteral("espeak-ng"), {QStringLiteral("-w"), speech, spokenText}));
    const QString settingsPath = root.filePath(QStringLiteral("config/Zundra/settings.json"));
    QDir().mkpath(QFileInfo(settingsPath).path());
    {
        // The inner scope closes the file, which flushes it to disk before the app starts and
        // reads it.
        QFile settings(settingsPath);
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write(R"({"onboardingCompleted":false,"onboardingCurrentStep":{"integer":5}})");
    }

    // What the user had on the clipboard comes back after the paste, so the copy below can
    // only find the dictation in the text area.
    ASSERT_TRUE(run(QStringLiteral("xclip"),
        {QStringLiteral("-selection"), QStringLiteral("clipboard")}, QByteArrayLiteral("before")));
    FakeAIService service;
    ASSERT_TRUE(service.start());
    // The reply's content is itself JSON, with the phrase put in place of %1 unescaped. A phrase
    // holding a quote or a backslash would make it invalid.
    service.setDefault("/chat/completions",
        FakeAIService::Answer::json(200,
            FakeAIService::chatReply(
                QStringLiteral(R"({"transcription_final":"%1"})").arg(spokenText))));
    TavrinProcess app;
    ASSERT_TRUE(app.start(root.path(), service.baseURL())) << app.output.toStdString();
    const quint32 onboarding = windowNamed(QStringLiteral("Welcome to Tavrin AI"), 15000);
    ASSERT_NE(onboarding, 0u) << app.output.toStdString();
    ASSERT_TRUE(DesktopTools::activate(onboarding));
    settle(500);

    // The same chord starts and ends the dictation. Speech is played only after the engine reports
    // its start, or its first words could be lost.
    ASSERT_TRUE(DesktopTools::xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+space")}));
    ASSERT_TRUE(app.waitFor("Engine started successfully", 10000)) << app.output.toStdString();
    settle(300);
    ASSERT_TRUE(run(QStringLiteral("paplay"),
        {QStringLiteral("-d"), qEnvironmentVariable("TAVRIN_MIC_FEED_SINK"), speech}));
    // Leaves time for the end of the speech to be captured before the second press stops the
    // recording.
    settle(300);
    ASSERT_TRUE(DesktopTools::xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+space")}));
    ASSERT_TRUE(app.waitFor("PASTE SUCCESS", 30000)) << app.output.toStdString();
    // The clipboard is given back after the paste; wait for that before copying.
    settle(1500);
    EXPECT_EQ(DesktopTools::activeWindow(), onboarding);
    QDir().mkpath(QStringLiteral(TAVRIN_E2E_SCREENSHOTS));
    QGuiApplication::primaryScreen()->grabWindow(0).save(
        QStringLiteral(TAVRIN_E2E_SCREENSHOTS "/onboarding-tutorial-dictated.png"));
    // These keys go to whatever has the focus. The whole content is copied, so extra text beside
    // the dictation fails the comparison too.
    ASSERT_TRUE(DesktopTools::xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a")}));
    ASSERT_TRUE(DesktopTools::xdotool({QStringLiteral("key"), QStringLiteral("ctrl+c")}));
    settle(300);
    QByteArray copied;
    ASSERT_TRUE(run(QStringLiteral("xclip"),
        {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")}, {},
        &copied));
    EXPECT_EQ(QString::fromUtf8(copied).trimmed(), spokenText);

    // The footer's primary button sits at the window's bottom right on both pages.
    const auto pressPrimary = [onboarding] {
        // The position counts from the window's own corner, so the window may be anywhere on the
        // screen, but a changed size or layout needs new numbers.
        return DesktopTools::xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"),
                   QString::number(onboarding), QStringLiteral("740"), QStringLiteral("656")})
            && DesktopTools::xdotool({QStringLiteral("click"), QStringLiteral("1")});
    };
    ASSERT_TRUE(pressPrimary());
    // The stored step must go from 5 to 6 before the second click, which could otherwise land on
    // the first page again. Each try builds a new UserDefaults, so no earlier object's values are
    // reused.
    ASSERT_TRUE(waitUntil(
        [&] {
            return UserDefaults(settingsPath).integerValue(QStringLiteral("onboardingCurrentStep"))
                == 6;
        },
        5000));
    ASSERT_TRUE(pressPrimary());
    // While the window is visible the inner search returns its id at once and the outer wait tries
    // again; 0 comes only after 200 ms without a match.
    EXPECT_TRUE(waitUntil(
        [&] { return windowNamed(QStringLiteral("Welcome to Tavrin AI"), 200) == 0; }, 10000));
    // Finishing hands over to the settings window, in front.
    const quint32 settings = windowNamed(QStringLiteral("Tavrin Settings"), 10000);
    ASSERT_NE(settings, 0u) << app.output.toStdString();
    EXPECT_TRUE(waitUntil([&] { return DesktopTools::activeWindow() == settings; }, 5000));
    // The app writes its settings once they have settled.
    EXPECT_TRUE(waitUntil(
        [&] {
            UserDefaults stored(settingsPath);
            return stored.boolValue(QStringLiteral("onboardingCompleted")) == true
                && stored.integerValue(QStringLiteral("onboardingCurrentStep")) == 0;
        },
        5000));
    QGuiApplication::primaryScreen()->grabWindow(0).save(
        QStringLiteral(TAVRIN_E2E_SCREENSHOTS "/onboarding-finished.png"));
    EXPECT_FALSE(app.output.contains(testKey));
    EXPECT_FALSE(app.output.contains(spokenText.toUtf8()));
    ASSERT_TRUE(app.quit());
    // The keyring entry lies outside the temporary directory, so it has to be removed separately,
    // once the app has quit.
    SecretTool::clear(keyService, keyAccount);
}

} // namespace
