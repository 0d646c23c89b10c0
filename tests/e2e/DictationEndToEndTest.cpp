#include "platform/core/UserDefaults.h"
#include "platform/wayland/WaylandDesktopBackend.h"
#include "tests/e2e/TavrinProcess.h"
#include "tests/e2e/WaylandSnippet.h"
#include "tests/support/lib/AwaitTask.h"
#include "tests/support/lib/CommandTool.h"
#include "tests/support/lib/DesktopTools.h"
#include "tests/support/lib/FakeDesktopPortal.h"
#include "tests/support/lib/KWinSession.h"
#include "tests/support/lib/MutterSession.h"
#include "tests/support/lib/PrivateBus.h"
#include "tests/support/lib/SecretTool.h"
#include "tests/support/lib/SessionFacility.h"
#include "tests/support/lib/SwaySession.h"
#include "tests/support/lib/TextFieldProcess.h"
#include "tests/support/lib/UnreachableWayland.h"
#include "tests/support/lib/XtermProcess.h"

#include <QBuffer>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <functional>

#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <cstdlib>
#include <optional>

namespace {

const QString spokenText = QStringLiteral("hello from the test");
const QByteArray testKey = QByteArrayLiteral("sk-or-e2e-test-key-0123456789");

void settle(int ms)
{
    waitUntil([] { return false; }, ms);
}

using CommandTool::run;

// ffprobe's duration of a media file, 0 when it does not decode.
double probeSeconds(const QString &path)
{
    QByteArray duration;
    if (!run(QStringLiteral("ffprobe"),
            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                QStringLiteral("format=duration"), QStringLiteral("-of"), QStringLiteral("csv=p=0"),
                path},
            {}, &duration)) {
        return 0;
    }
    return duration.trimmed().toDouble();
}

TextFieldProcess::Formats usersClipboard()
{
    QImage image(48, 32, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            image.setPixel(x, y, qRgba(x * 5, y * 7, (x ^ y) * 3, 255));
        }
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return {{QStringLiteral("text/plain"), QByteArrayLiteral("the user's own text")},
        {QStringLiteral("text/html"), QByteArrayLiteral("<p>the <b>user's</b> own text</p>")},
        {QStringLiteral("image/png"), png}};
}

// The fake AI service in its own process, with a script and a file of received requests.
class FakeServiceProcess
{
public:
    bool start(int delayMs, int status = 200)
    {
        QJsonObject answer {
            {QStringLiteral("content"),
                QStringLiteral(R"({"transcription_final":"%1"})").arg(spokenText)},
            {QStringLiteral("delayMs"), delayMs},
        };
        if (status != 200) {
            answer = QJsonObject {{QStringLiteral("status"), status},
                {QStringLiteral("json"),
                    QJsonObject {{QStringLiteral("error"),
                        QJsonObject {{QStringLiteral("code"), status},
                            {QStringLiteral("message"),
                                QStringLiteral("No auth credentials found")}}}}}};
        }
        const QJsonObject script {{QStringLiteral("defaults"),
            QJsonObject {{QStringLiteral("/chat/completions"), answer}}}};
        QFile file(dir.filePath(QStringLiteral("script.json")));
        if (!file.open(QIODevice::WriteOnly)) {
            return false;
        }
        file.write(QJsonDocument(script).toJson());
        file.close();
        process.start(QStringLiteral(TAVRIN_FAKE_AI_SERVICE),
            {QStringLiteral("--script"), file.fileName(), QStringLiteral("--requests"),
                requestsPath()});
        if (!process.waitForStarted(5000)) {
            return false;
        }
        return waitUntil(
            [&] {
                const QByteArray line = process.readLine();
                if (line.startsWith("PORT ")) {
                    port = line.mid(5).trimmed().toUShort();
                }
                return port != 0;
            },
            10000);
    }
    ~FakeServiceProcess()
    {
        process.terminate();
        if (!process.waitForFinished(3000)) {
            process.kill();
            process.waitForFinished(2000);
        }
    }
    QString baseURL() const { return QStringLiteral("http://127.0.0.1:%1").arg(port); }
    QString requestsPath() const { return dir.filePath(QStringLiteral("requests.jsonl")); }
    QList<QJsonObject> chatRequests() const
    {
        QList<QJsonObject> out;
        QFile file(requestsPath());
        if (!file.open(QIODevice::ReadOnly)) {
            return out;
        }
        for (const QByteArray &line : file.readAll().split('\n')) {
            const QJsonObject request = QJsonDocument::fromJson(line).object();
            if (request.value(QStringLiteral("path")).toString()
                == QLatin1String("/chat/completions")) {
                out << request;
            }
        }
        return out;
    }

private:
    QTemporaryDir dir;
    QProcess process;
    quint16 port = 0;
};

class DictationEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!DesktopTools::hasX11Desktop() || qEnvironmentVariableIsEmpty("TAVRIN_MIC_FEED_SINK")) {
            TAVRIN_SKIP_OUTSIDE_SESSION()
                << "needs the private desktop session (scripts/desktop-session run --)";
        }
        for (const char *tool : {"espeak-ng", "paplay", "secret-tool", "ffprobe"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
                TAVRIN_SKIP_OUTSIDE_SESSION() << tool << " is not installed";
            }
        }
        ASSERT_TRUE(SecretTool::store(QStringLiteral("com.zundra.ai"),
            QStringLiteral("openrouter-api-key"), testKey, QStringLiteral("Tavrin AI e2e")));
        speech = root.filePath(QStringLiteral("speech.wav"));
        ASSERT_TRUE(run(QStringLiteral("espeak-ng"), {QStringLiteral("-w"), speech, spokenText}));
        QDir().mkpath(QStringLiteral(TAVRIN_E2E_SCREENSHOTS));
    }

    void speak()
    {
        ASSERT_TRUE(run(QStringLiteral("paplay"),
            {QStringLiteral("-d"), qEnvironmentVariable("TAVRIN_MIC_FEED_SINK"), speech}));
    }

    // What a Wayland compositor's test session tells of itself.
    struct WaylandDesk
    {
        // "sway", "kwin": the screenshots' prefix.
        QString name;
        QProcessEnvironment qtField;
        QProcessEnvironment gtkField;
        std::function<qint64()> focusedProcessId;
        std::function<bool(const QString &)> screenshot;
        // Names of the app's windows the compositor does not show through XWayland.
        std::function<QStringList(qint64)> nativeWindowsOf;
        std::function<std::optional<TextFieldProcess::Formats>()> clipboard;
    };

    // `tavrin --take-screenshot` brings the overlay up on one screen, frozen: what the field
    // shows afterwards stays hidden under the overlay's picture.
    void captureOverlayIsFrozen(
        TavrinProcess &app, const WaylandDesk &desk, TextFieldProcess &owner)
    {
        ASSERT_TRUE(app.launchAgain({QStringLiteral("--take-screenshot")}));
        ASSERT_TRUE(app.waitFor("📸 Capture overlay up on 1 screens", 10000))
            << app.output.toStdString();
        settle(500);
        const QString overlayShot
            = QStringLiteral(TAVRIN_E2E_SCREENSHOTS "/%1-capture-overlay.png").arg(desk.name);
        ASSERT_TRUE(desk.screenshot(overlayShot));
        EXPECT_EQ(app.count("Failed to capture screens"), 0) << app.output.toStdString();
        owner.setText(QStringLiteral("typed under the overlay"));
        ASSERT_TRUE(owner.waitForText(QStringLiteral("typed under the overlay")));
        settle(500);
        const QString laterShot = root.filePath(desk.name + QStringLiteral("-overlay-later.png"));
        ASSERT_TRUE(desk.screenshot(laterShot));
        EXPECT_EQ(QImage(laterShot).convertToFormat(QImage::Format_RGB32),
            QImage(overlayShot).convertToFormat(QImage::Format_RGB32));
    }

    // A dictation toggled by the command line into a Wayland-native Qt field and a GTK 3 one:
    // typed in, the field keeping the focus throughout, the user's clipboard back byte for byte.
    void dictateIntoWaylandFields(
        TavrinProcess &app, const WaylandDesk &desk, const TextFieldProcess::Formats &clipboard)
    {
        const struct
        {
            const char *name;
            QString program;
            QProcessEnvironment environment;
        } rows[] = {
            {"Qt on Wayland", QStringLiteral(TAVRIN_TEXT_FIELD), desk.qtField},
            {"GTK 3 on Wayland", QStringLiteral(TAVRIN_GTK_ENTRY), desk.gtkField},
        };
        int dictations = 0;
        for (const auto &row : rows) {
            SCOPED_TRACE(row.name);
            TextFieldProcess field(row.program, {}, row.environment);
            ASSERT_TRUE(field.start());
            ASSERT_TRUE(
                waitUntil([&] { return desk.focusedProcessId() == field.processId(); }, 10000))
                << "the compositor focuses the new field";

            ASSERT_TRUE(app.launchAgain({QStringLiteral("--toggle-recording")}));
            ASSERT_TRUE(app.waitFor("Engine started successfully", 10000, dictations + 1))
                << app.output.toStdString();
            settle(300);
            const QString shots
                = QStringLiteral(TAVRIN_E2E_SCREENSHOTS "/%1-%2-%3.png").arg(desk.name);
            const QString kind = row.program.endsWith(QLatin1String(".py")) ? QStringLiteral("gtk")
                                                                            : QStringLiteral("qt");
            EXPECT_TRUE(desk.screenshot(shots.arg(kind, QStringLiteral("recording"))));
            speak();
            EXPECT_EQ(desk.focusedProcessId(), field.processId()) << "the panel never takes focus";
            ASSERT_TRUE(app.launchAgain({QStringLiteral("--toggle-recording")}));
            ASSERT_TRUE(field.waitForText(spokenText, 20000)) << field.text().toStdString() << "\n"
                                                              << app.output.toStdString();
            ++dictations;
            settle(200);
            EXPECT_TRUE(desk.screenshot(shots.arg(kind, QStringLiteral("pasted"))));
            EXPECT_EQ(app.count("PASTE SUCCESS"), dictations);
            EXPECT_EQ(desk.focusedProcessId(), field.processId()) << "the field kept the focus";
            EXPECT_EQ(desk.nativeWindowsOf(app.pid()), QStringList()) << "all on XWayland";

            ASSERT_TRUE(app.waitFor("Restored 1 clipboard item(s)", 10000, dictations))
                << app.output.toStdString();
            const std::optional<TextFieldProcess::Formats> restored = desk.clipboard();
            ASSERT_TRUE(restored.has_value());
            for (auto it = clipboard.constBegin(); it != clipboard.constEnd(); ++it) {
                EXPECT_EQ(restored->value(it.key()), it.value()) << it.key().toStdString();
            }
        }
    }

    void screenshot(const QString &name)
    {
        QScreen *screen = QGuiApplication::primaryScreen();
        ASSERT_NE(screen, nullptr);
        const QString path = QDir(QStringLiteral(TAVRIN_E2E_SCREENSHOTS)).filePath(name + ".png");
        EXPECT_TRUE(screen->grabWindow(0).save(path)) << path.toStdString();
    }

    // Screen pixels within a few steps of the colour: the error bubble's icon draws in one.
    static int pixelsNear(QColor colour)
    {
        QScreen *screen = QGuiApplication::primaryScreen();
        if (!screen) {
            return -1;
        }
        const QImage image = screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                count += std::abs(qRed(row[x]) - colour.red()) <= 6
                    && std::abs(qGreen(row[x]) - colour.green()) <= 6
                    && std::abs(qBlue(row[x]) - colour.blue()) <= 6;
            }
        }
        return count;
    }

    static bool press(const char *keys)
    {
        return DesktopTools::xdotool({QStringLiteral("key"), QString::fromLatin1(keys)});
    }

    // The history as the app stored it: a JSON list kept as a Data value.
    QJsonArray storedHistory() const
    {
        UserDefaults settings(root.filePath(QStringLiteral("config/Zundra/settings.json")));
        return QJsonDocument::fromJson(
            settings.dataValue(QStringLiteral("transcriptHistory")).value_or(QByteArray()))
            .array();
    }

    void checkAudioRequest(const QJsonObject &request)
    {
        const QJsonObject body
            = QJsonDocument::fromJson(request.value(QStringLiteral("body")).toString().toUtf8())
                  .object();
        QJsonObject audio;
        for (const QJsonValue &message : body.value(QStringLiteral("messages")).toArray()) {
            for (const QJsonValue &part :
                message.toObject().value(QStringLiteral("content")).toArray()) {
                if (part.toObject().value(QStringLiteral("type")).toString()
                    == QLatin1String("input_audio")) {
                    audio = part.toObject().value(QStringLiteral("input_audio")).toObject();
                }
            }
        }
        ASSERT_FALSE(audio.isEmpty()) << "an input_audio part";
        // The label is "wav" whatever container the bytes are in.
        EXPECT_EQ(audio.value(QStringLiteral("format")).toString(), QStringLiteral("wav"));
        const QByteArray bytes
            = QByteArray::fromBase64(audio.value(QStringLiteral("data")).toString().toLatin1());
        ASSERT_GT(bytes.size(), 1000);
        const QString file = root.filePath(QStringLiteral("sent-audio"));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        out.close();
        EXPECT_GT(probeSeconds(file), 0.5) << "the audio decodes";
        QString authorization;
        for (const QJsonValue &header : request.value(QStringLiteral("headers")).toArray()) {
            if (header.toArray().at(0).toString().compare(
                    QLatin1String("Authorization"), Qt::CaseInsensitive)
                == 0) {
                authorization = header.toArray().at(1).toString();
            }
        }
        EXPECT_EQ(authorization, QStringLiteral("Bearer ") + QString::fromLatin1(testKey))
            << "the key from the keyring";
    }

    QTemporaryDir root;
    QString speech;
};

TEST_F(DictationEndToEnd, SpeechIsTranscribedAndPastedIntoTheTextFieldWithTheClipboardRestored)
{
    FakeServiceProcess service;
    ASSERT_TRUE(service.start(0));
    TextFieldProcess field(QStringLiteral(TAVRIN_TEXT_FIELD));
    ASSERT_TRUE(field.start());
    const TextFieldProcess::Formats clipboard = usersClipboard();
    ASSERT_TRUE(field.setClipboard(clipboard));
    TavrinProcess app;
    ASSERT_TRUE(app.start(root.path(), service.baseURL())) << app.output.toStdString();
    settle(1500);
    ASSERT_TRUE(field.activate());
    ASSERT_TRUE(DesktopTools::activate(field.windowId()));
    screenshot(QStringLiteral("panel-idle"));

    ASSERT_TRUE(press("ctrl+alt+space"));
    ASSERT_TRUE(app.waitFor("Engine started successfully", 10000)) << app.output.toStdString();
    settle(300);
    screenshot(QStringLiteral("panel-recording"));
    EXPECT_EQ(DesktopTools::activeWindow(), field.windowId()) << "the panel never takes focus";
    speak();
    settle(300);
    ASSERT_TRUE(press("ctrl+alt+space"));

    ASSERT_TRUE(waitUntil([&] { return !service.chatRequests().isEmpty(); }, 20000));
    checkAudioRequest(service.chatRequests().constFirst());
    ASSERT_TRUE(field.waitForText(spokenText, 15000)) << field.text().toStdString() << "\n"
                                                      << app.output.toStdString();
    screenshot(QStringLiteral("panel-pasted"));
    EXPECT_EQ(DesktopTools::activeWindow(), field.windowId());
    EXPECT_EQ(app.count("PASTE SUCCESS"), 1);

    // The clipboard comes back once the paste is done, byte for byte.
    settle(1500);
    const std::optional<TextFieldProcess::Formats> restored = field.dumpClipboard();
    ASSERT_TRUE(restored.has_value());
    for (auto it = clipboard.constBegin(); it != clipboard.constEnd(); ++it) {
        EXPECT_EQ(restored->value(it.key()), it.value()) << it.key().toStdString();
    }
    EXPECT_EQ(service.chatRequests().size(), 1);

    ASSERT_TRUE(app.quit());
    const QJsonArray history = storedHistory();
    ASSERT_EQ(history.size(), 1);
    const QJsonObject item = history.at(0).toObject();
    EXPECT_EQ(item.value(QStringLiteral("transcriptionText")).toString(), spokenText);
    EXPECT_EQ(item.value(QStringLiteral("wordCount")).toInt(), 4);
    EXPECT_FALSE(item.value(QStringLiteral("focusedApp")).toString().isEmpty());
    // The key never reaches the log.
    EXPECT_FALSE(app.output.contains(testKey));
    EXPECT_FALSE(app.output.contains(spokenText.toUtf8()));
}

// A Wayland session whose XWayland is the test's X server: Tavrin's windows go to XWayland, hot
// keys reach it while an X11 window has the focus, and nothing types into the field: the text
// waits on the clipboard and the recorder says so.
TEST_F(DictationEndToEnd, OnAWaylandSessionTheTextStaysOnTheClipboardForCtrlV)
{
    FakeServiceProcess service;
    ASSERT_TRUE(service.start(0));
    TextFieldProcess field(QStringLiteral(TAVRIN_TEXT_FIELD));
    ASSERT_TRUE(field.start());
    TavrinProcess app;
    app.extraEnvironment.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    app.extraEnvironment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("sway"));
    app.extraEnvironment.insert(
        QStringLiteral("WAYLAND_DISPLAY"), root.filePath(QStringLiteral("no-compositor")));
    ASSERT_TRUE(app.start(root.path(), service.baseURL())) << app.output.toStdString();
    EXPECT_EQ(app.count("🪟 Window platform: xcb (Wayland session with XWayland at "), 1)
        << app.output.toStdString();
    // Unmanaged, so no compositor's window manager can hand it the focus.
    EXPECT_TRUE(app.waitFor("🪟 Recorder panel bypasses the window manager on XWayland", 10000))
        << app.output.toStdString();
    EXPECT_TRUE(app.waitFor("🖥️ Wayland session on sway: XWayland yes, compositor no Wayland "
                            "compositor answers at ",
        10000))
        << app.output.toStdString();
    settle(1500);
    ASSERT_TRUE(field.activate());
    ASSERT_TRUE(DesktopTools::activate(field.windowId()));

    ASSERT_TRUE(press("ctrl+alt+space"));
    ASSERT_TRUE(app.waitFor("Engine started successfully", 10000)) << app.output.toStdString();
    settle(300);
    EXPECT_EQ(DesktopTools::activeWindow(), field.windowId()) << "the panel never takes focus";
    speak();
    settle(300);
    ASSERT_TRUE(press("ctrl+alt+space"));
    ASSERT_TRUE(app.waitFor("PASTE FAILED", 20000)) << app.output.toStdString();
    settle(300);
    screenshot(QStringLiteral("wayland-press-ctrl-v"));
    EXPECT_EQ(app.count("PASTE SUCCESS"), 0);
    EXPECT_EQ(DesktopTools::activeWindow(), field.windowId());

    const std::optional<TextFieldProcess::Formats> clipboard = field.dumpClipboard();
    ASSERT_TRUE(clipboard.has_value());
    EXPECT_EQ(clipboard->value(QStringLiteral("text/plain")), spokenText.toUtf8());
    // Nothing was typed: a marker typed now is all the field holds.
    ASSERT_TRUE(DesktopTools::xdotool({QStringLiteral("type"), QStringLiteral("marker")}));
    ASSERT_TRUE(field.waitForText(QStringLiteral("marker"), 10000)) << field.text().toStdString();
    // The user pastes it.
    ASSERT_TRUE(press("ctrl+v"));
    ASSERT_TRUE(field.waitForText(QStringLiteral("marker") + spokenText, 10000))
        << field.text().toStdString();
    ASSERT_TRUE(app.quit());
    EXPECT_FALSE(app.output.contains(spokenText.toUtf8()));
}

// A KDE-like Wayland session whose desktop portal is the test's fake on a bus of its own: the
// hot keys are bound through its global shortcuts, and its Activated and Deactivated, as the
// desktop sends them for a key pressed anywhere, start and stop a dictation. A portal that
// refuses leaves the hot keys to the commands, and says so.
TEST_F(DictationEndToEnd, OnAWaylandDesktopWithGlobalShortcutsItsKeyPressesDictate)
{
    using Behaviour = FakeDesktopPortal::Behaviour;
    PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty()) << bus.failure().toStdString();
    FakeServiceProcess service;
    ASSERT_TRUE(service.start(0));
    const auto waylandApp = [&](TavrinProcess &app) {
        app.extraEnvironment.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
        app.extraEnvironment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("KDE"));
        app.extraEnvironment.insert(
            QStringLiteral("WAYLAND_DISPLAY"), root.filePath(QStringLiteral("no-compositor")));
        app.extraEnvironment.insert(QStringLiteral("TAVRIN_PORTAL_BUS"), bus.address());
    };
    {
        SCOPED_TRACE("the portal binds the keys");
        FakeDesktopPortal portal(bus.address());
        ASSERT_TRUE(portal.isServing());
        portal.set(DesktopPortalProbe::globalShortcutsInterface, {Behaviour::Offer, 1});
        portal.setShortcutsSessions({Behaviour::Offer, Behaviour::Offer, true});
        TavrinProcess app;
        waylandApp(app);
        ASSERT_TRUE(app.start(root.path(), service.baseURL())) << app.output.toStdString();
        ASSERT_TRUE(app.waitFor("⌨️ Global shortcuts portal: 5 bound", 10000))
            << app.output.toStdString();
        EXPECT_EQ(portal.shortcutsCalls().front().sessionToken, QStringLiteral("tavrin_hot_keys"));
        settle(1000);

        ASSERT_TRUE(portal.activate(QStringLiteral("toggleRecording")));
        ASSERT_TRUE(portal.deactivate(QStringLiteral("toggleRecording")));
        ASSERT_TRUE(app.waitFor("Engine started successfully", 10000)) << app.output.toStdString();
        settle(300);
        screenshot(QStringLiteral("wayland-portal-recording"));
        speak();
        settle(300);
        ASSERT_TRUE(portal.activate(QStringLiteral("toggleRecording")));
        ASSERT_TRUE(portal.deactivate(QStringLiteral("toggleRecording")));
        // Nothing types into Wayland clients here: the text waits on the clipboard.
        ASSERT_TRUE(app.waitFor("PASTE FAILED", 20000)) << app.output.toStdString();
        EXPECT_EQ(service.chatRequests().size(), 1);
        ASSERT_TRUE(app.quit());
        EXPECT_FALSE(app.output.contains(spokenText.toUtf8()));
    }
    {
        SCOPED_TRACE("the portal refuses");
        FakeDesktopPortal portal(bus.address());
        ASSERT_TRUE(portal.isServing());
        portal.set(DesktopPortalProbe::globalShortcutsInterface, {Behaviour::Offer, 1});
        portal.setShortcutsSessions({Behaviour::Refuse});
        TavrinProcess app;
        waylandApp(app);
        ASSERT_TRUE(app.start(root.path(), service.baseURL())) << app.output.toStdString();
        ASSERT_TRUE(app.waitFor("⌨️ Global shortcuts portal: refused (the desktop turned the "
                                "request down)",
            10000))
            << app.output.toStdString();
        // Settings > Hotkeys says so, and what to bind instead, as a screen reader reads it.
        ASSERT_TRUE(app.launchAgain({QStringLiteral("--settings")}));
        const QByteArray refused = QByteArrayLiteral(
            "KDE refused Tavrin's global shortcuts (the desktop turned the request down): allow "
            "them in its settings, then start Tavrin again.");
        QByteArray pane;
        ASSERT_TRUE(run(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral(TAVRIN_ACCESSIBLE_TEXTS), QString::number(app.pid()),
                QStringLiteral("--press=Tavrin Settings/Hotkeys"),
                QStringLiteral("--wait-for=") + QString::fromUtf8(refused)},
            {}, &pane))
            << pane.toStdString();
        EXPECT_TRUE(pane.contains(refused)) << pane.toStdString();
        EXPECT_TRUE(pane.contains(" --toggle-recording")) << pane.toStdString();
        screenshot(QStringLiteral("wayland-portal-refused-hotkeys"));
        // The command that stands in for the hot key works all the same.
        ASSERT_TRUE(app.launchAgain({QStringLiteral("--toggle-recording")}));
        ASSERT_TRUE(app.waitFor("Engine started successfully", 10000)) << app.output.toStdString();
        ASSERT_TRUE(app.launchAgain({QStringLiteral("--cancel-recording")}));
        ASSERT_TRUE(app.quit());
    }
}

// KWin 5.27 with its own portal and KDE backend: the default hot key, pressed through KWin's
// fake input while a Wayland-native field has the focus, starts and stops a dictation through
// the GlobalShortcuts portal.
TEST_F(DictationEndToEnd, OnKWinTheDefaultHotKeysWorkThroughItsPortal)
{
    KWinSession kwin;
    QString failure;
    ASSERT_TRUE(kwin.start(&failure)) << failure.toStdString();
    const QProcessEnvironment session = kwin.clientEnvironment(QProcessEnvironment());
    {
        // The key in the session's own keyring, as the user would have stored it.
        QProcess store;
        store.setProcessEnvironment(kwin.clientEnvironment());
        store.start(QStringLiteral("secret-tool"),
            {QStringLiteral("store"), QStringLiteral("--label=Tavrin AI e2e"),
                QStringLiteral("service"), QStringLiteral("com.zundra.ai"),
                QStringLiteral("account"), QStringLiteral("openrouter-api-key")});
        ASSERT_TRUE(store.waitForStarted(5000));
        store.write(testKey);
        store.closeWriteChannel();
        ASSERT_TRUE(store.waitForFinished(10000) && store.exitCode() == 0)
            << store.readAllStandardError().toStdString();
    }
    FakeServiceProcess service;
    ASSERT_TRUE(service.start(0));
    QProcessEnvironment fieldEnvironment = kwin.clientEnvironment();
    fieldEnvironment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    fieldEnvironment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    TextFieldProcess field(QStringLiteral(TAVRIN_TEXT_FIELD), QStringList {}, fieldEnvironment);
    ASSERT_TRUE(field.start());
    ASSERT_TRUE(waitUntil([&] { return kwin.activeProcessId() == field.processId(); }, 10000))
        << kwin.log().right(2000).toStdString();

    TavrinProcess app;
    for (const QString &name : session.keys()) {
        app.extraEnvironment.insert(name, session.value(name));
    }
    ASSERT_TRUE(app.start(root.path(), service.baseURL())) << app.output.toStdString();
    ASSERT_TRUE(app.waitFor("⌨️ Global shortcuts portal: 5 bound", 15000))
        << app.output.toStdString() << kwin.log().right(2000).toStdString();
    settle(500);
    EXPECT_EQ(kwin.activeProcessId(), field.processId());

    ASSERT_TRUE(kwin.pressKeys({QStringLiteral("ctrl+alt+space")}));
    ASSERT_TRUE(app.waitFor("Engine started successfully", 10000)) << app.output.toStdString();
    speak();
    settle(300);
    ASSERT_TRUE(kwin.pressKeys({QStringLiteral("ctrl+alt+space")}));
    ASSERT_TRUE(waitUntil(
        [&] { return app.count("PASTE FAILED") + app.count("PASTE SUCCESS") == 1; }, 20000))
        << app.output.toStdString();
    EXPECT_EQ(service.chatRequests().size(), 1);
    EXPECT_EQ(kwin.activeProcessId(), field.processId()) << "the panel never takes focus";
    ASSERT_TRUE(app.quit());
}

bool runWith(const QProcessEnvironment &env, const QString &program, const QStringList &args,
    QByteArray *output)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, args);
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(1000);
        return false;
    }
    *output = process.readAllStandardOutput();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// What a Wayland client of a session reads as the clipboard, through data-control: every type
// with its bytes.
std::optional<TextFieldProcess::Formats> clipboardThroughDataControl(const QProcessEnvironment &env)
{
    QByteArray listed;
    if (!runWith(env, QStringLiteral("wl-paste"), {QStringLiteral("--list-types")}, &listed)) {
        return std::nullopt;
    }
    TextFieldProcess::Formats formats;
    for (const QByteArray &type : listed.split('\n')) {
        if (type.isEmpty()) {
            continue;
        }
        QByteArray bytes;
        if (!runWith(env, QStringLiteral("wl-paste"),
                {QStringLiteral("--no-newline"), QStringLiteral("--type"), QString::fromUtf8(type)},
                &bytes)) {
            return std::nullopt;
        }
        formats.insert(QString::fromUtf8(type), bytes);
    }
    return formats;
}

// The same, for a client of the sway session.
std::optional<TextFieldProcess::Formats> waylandClipboard(const SwaySession &sway)
{
    return clipboardThroughDataControl(sway.clientEnvironment());
}

// sway 1.7 headless with XWayland: Tavrin's windows on XWayland, the recording toggled by the
// command-line action (sway has no global-shortcut service), the text typed by the compositor's
// virtual keyboard into Wayland-native fields of Qt and GTK, and the user's clipboard, set by
// the Qt field as a copy would, back byte for byte through data-control.
TEST_F(DictationEndToEnd, OnSwayTheTextIsTypedIntoWaylandFieldsAndTheClipboardComesBack)
{
    SwaySession sway;
    QString failure;
    ASSERT_TRUE(sway.start(&failure)) << failure.toStdString();
    FakeServiceProcess service;
    ASSERT_TRUE(service.start(0));

    QProcessEnvironment qtField = sway.clientEnvironment();
    qtField.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    // Qt's Wayland platform keeps the clipboard's data past the end of the field's run.
    qtField.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    TextFieldProcess owner(QStringLiteral(TAVRIN_TEXT_FIELD),
        {QStringLiteral("--title"), QStringLiteral("clipboard owner")}, qtField);
    ASSERT_TRUE(owner.start());
    ASSERT_TRUE(waitUntil([&] { return sway.focusedProcessId() == owner.processId(); }, 10000));
    // The user's keyboard: a Wayland client copies with the serial of its last key, so the
    // owner gets a key it has surely handled before it copies, as a Ctrl+C would give it.
    QTemporaryDir keyboardFolder;
    WaylandDesktopBackend::Options keyboardOptions
        = unreachableWayland(keyboardFolder, QStringLiteral("sway"));
    keyboardOptions.waylandSocket = sway.waylandSocket();
    keyboardOptions.installCapture = false;
    WaylandDesktopBackend usersKeyboard(keyboardOptions);
    ASSERT_TRUE(waitUntil([&] { return usersKeyboard.probed(); }, 10000));
    const std::optional<KeySendResult> pressed
        = awaitTask(usersKeyboard.sendKeyChord({XKB_KEY_a, 0}));
    ASSERT_TRUE(pressed && pressed->sent);
    ASSERT_TRUE(owner.waitForText(QStringLiteral("a")));
    const TextFieldProcess::Formats clipboard = usersClipboard();
    ASSERT_TRUE(owner.setClipboard(clipboard));
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto now = waylandClipboard(sway);
            return now && now->value(QStringLiteral("text/html")) == clipboard.value("text/html");
        },
        10000))
        << "the Qt field owns the Wayland clipboard";

    TavrinProcess app;
    const QProcessEnvironment session = sway.clientEnvironment(QProcessEnvironment());
    for (const QString &name : session.keys()) {
        app.extraEnvironment.insert(name, session.value(name));
    }
    ASSERT_TRUE(app.start(root.path(), service.baseURL())) << app.output.toStdString();
    ASSERT_TRUE(app.waitFor("virtual keyboard in use", 10000)) << app.output.toStdString();
    EXPECT_EQ(app.count("🪟 Window platform: xcb (Wayland session with XWayland at "), 1)
        << app.output.toStdString();

    // The status icon follows the keyboard bound after start: the warning triangle goes.
    const QString frame = root.filePath(QStringLiteral("sway-frame.png"));
    const auto warningPixels = [&] {
        if (!sway.screenshot(frame)) {
            return -1;
        }
        const QImage image = QImage(frame).convertToFormat(QImage::Format_RGB32);
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                count += std::abs(qRed(line[x]) - 0xD2) <= 6
                    && std::abs(qGreen(line[x]) - 0x99) <= 6
                    && std::abs(qBlue(line[x]) - 0x22) <= 6;
            }
        }
        return count;
    };
    EXPECT_TRUE(waitUntil([&] { return warningPixels() == 0; }, 10000)) << warningPixels();

    QProcessEnvironment gtkField = sway.clientEnvironment();
    gtkField.insert(QStringLiteral("GDK_BACKEND"), QStringLiteral("wayland"));
    const WaylandDesk desk {QStringLiteral("sway"), qtField, gtkField,
        [&] { return sway.focusedProcessId(); },
        [&](const QString &path) { return sway.screenshot(path); },
        [&](qint64 pid) {
            QStringList native;
            for (const SwaySession::Window &window : sway.windows()) {
                if (window.processId == pid && !window.xwayland) {
                    native.append(window.name);
                }
            }
            return native;
        },
        [&] { return waylandClipboard(sway); }};
    ASSERT_NO_FATAL_FAILURE(dictateIntoWaylandFields(app, desk, clipboard));

    // The screenshot overlay comes up frozen over the Wayland windows, copied by screencopy.
    ASSERT_NO_FATAL_FAILURE(captureOverlayIsFrozen(app, desk, owner));
    ASSERT_TRUE(app.quit());
    EXPECT_FALSE(app.output.contains(spokenText.toUtf8()));
}

bool runWithInput(const QProcessEnvironment &env, const QString &program, const QStringList &args,
    const QByteArray &input, QByteArray *output = nullptr)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, args);
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished(1000);
        return false;
    }
    if (output) {
        *output = process.readAllStandardOutput();
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Tavrin in the GNOME session: its bus (keyring, portal and accessibility bus) and displays.
bool startUnderGnome(
    TavrinProcess &app, const MutterSession &gnome, const QString &root, const QString &baseURL)
{
    const QProcessEnvironment session = gnome.clientEnvironment(QProcessEnvironment());
    for (const QString &name : session.keys()) {
        app.extraEnvironment.insert(name, session.value(name));
    }
    return app.start(root, baseURL);
}

// What the app's windows say over AT-SPI, one "name | text" a line, once a line holds waitFor
// (after pressing the nodes named in presses, "window/name").
QString accessibleTexts(const MutterSession &gnome, qint64 pid, const QString &waitFor,
    const QStringList &presses = {}, bool *found = nullptr)
{
    // One argument each: a text may start with "--".
    QStringList args {QStringLiteral(TAVRIN_ACCESSIBLE_TEXTS), QString::number(pid),
        QStringLiteral("--wait-for=") + waitFor};
    for (const QString &press : presses) {
        args << QStringLiteral("--press=") + press;
    }
    QByteArray out;
    const bool ok = runWithInput(
        gnome.clientEnvironment(), QStringLiteral("/usr/bin/python3"), args, {}, &out);
    if (found) {
        *found = ok;
    }
    QStringList lines;
    for (const QByteArray &line : out.split('\n')) {
        const QJsonObject node = QJsonDocument::fromJson(line).object();
        if (!node.isEmpty()) {
            lines << node.value(QStringLiteral("name")).toString() + QStringLiteral(" | ")
                    + node.value(QStringLiteral("text")).toString();
        }
    }
    return lines.join(QLatin1Char('\n'));
}

class GnomeEndToEnd : public DictationEndToEnd
{
protected:
    void SetUp() override
    {
        DictationEndToEnd::SetUp();
        if (HasFatalFailure() || IsSkipped()) {
            return;
        }
        QString failure;
        ASSERT_TRUE(gnome.start(&failure)) << failure.toStdString();
        // The key in the GNOME session's own keyring, where Tavrin looks there.
        ASSERT_TRUE(runWithInput(gnome.clientEnvironment(), QStringLiteral("secret-tool"),
            {QStringLiteral("store"), QStringLiteral("--label=Tavrin AI e2e"),
                QStringLiteral("service"), QStringLiteral("com.zundra.ai"),
                QStringLiteral("account"), QStringLiteral("openrouter-api-key")},
            testKey));
    }

    // A window of the app, by title, saved under the screenshots folder.
    void shoot(qint64 pid, const QString &title, const QString &name)
    {
        for (const MutterSession::Window &window : gnome.x11Windows()) {
            if (window.processId == pid && window.title == title) {
                EXPECT_TRUE(gnome.windowImage(
                    window.id, QStringLiteral(TAVRIN_E2E_SCREENSHOTS "/gnome-%1.png").arg(name)));
                return;
            }
        }
        ADD_FAILURE() << "no window " << title.toStdString();
    }

    MutterSession gnome;
};

// The sentences every page shows for GNOME 43's missing facilities, each with what to do.
const char hotKeysReason[] = "The desktop portal offers no global shortcuts. GNOME 48 and later "
                             "offer them.";
const char hotKeysRemedy[] = "(tavrin --toggle-recording for dictation) in GNOME's Settings > "
                             "Keyboard > View and Customize Shortcuts > Custom Shortcuts.";
const char pasteRemedy[] = "dictated text stays on the clipboard. Press Ctrl+V to paste it.";
const char selectionRemedy[] = "log out and choose \"GNOME on Xorg\" under the gear button of "
                               "the login screen";
// Capture goes through the desktop portal, which asks the user when the first screenshot is taken.
const char captureGranted[] = "Screen recording: Granted";

// GNOME 43 (mutter headless) with XWayland, the desktop portal and GNOME's backend on the
// session's bus. Every facility Tavrin lacks there is named, with what the user can do, in
// onboarding's checks, in Settings and in the tray menu, read over AT-SPI; the portal is asked
// only for versions, so no dialog is ever up.
TEST_F(GnomeEndToEnd, EachMissingFacilityIsNamedWithWhatToDo)
{
    QDir().mkpath(root.filePath(QStringLiteral("config/Zundra")));
    QFile settings(root.filePath(QStringLiteral("config/Zundra/settings.json")));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write(R"({"onboardingCompleted":false,"onboardingCurrentStep":{"integer":2}})");
    settings.close();
    TavrinProcess app;
    ASSERT_TRUE(startUnderGnome(app, gnome, root.path(), QStringLiteral("http://127.0.0.1:9")))
        << app.output.toStdString();
    ASSERT_TRUE(app.waitFor("🖥️ Wayland session on GNOME: XWayland yes, compositor ", 15000))
        << app.output.toStdString();
    EXPECT_EQ(app.count(", data-control no, virtual keyboard no, screencopy no; portals: "
                        "GlobalShortcuts missing, RemoteDesktop version 1, Screenshot version 2"),
        1)
        << app.output.toStdString();

    // Onboarding's paste step: paste, selected text and hot keys, each on its line.
    bool found = false;
    QString texts = accessibleTexts(gnome, app.pid(), QString::fromUtf8(hotKeysReason), {}, &found);
    EXPECT_TRUE(found) << texts.toStdString();
    for (const char *expected : {pasteRemedy, selectionRemedy, hotKeysReason}) {
        EXPECT_TRUE(texts.contains(QString::fromUtf8(expected))) << expected << "\n"
                                                                 << texts.toStdString();
    }
    shoot(app.pid(), QStringLiteral("Welcome to Tavrin AI"), QStringLiteral("onboarding-paste"));
    // The next step, screen capture, counts the portal as the way to the screen.
    texts = accessibleTexts(gnome, app.pid(), QString::fromUtf8(captureGranted),
        {QStringLiteral("Welcome to Tavrin AI/Skip")}, &found);
    EXPECT_TRUE(found) << texts.toStdString();
    shoot(app.pid(), QStringLiteral("Welcome to Tavrin AI"), QStringLiteral("onboarding-capture"));
    ASSERT_TRUE(app.quit());

    // Settings > General lists them all; Settings > Hotkeys shows the commands to bind.
    settings.open(QIODevice::WriteOnly);
    settings.write(R"({"onboardingCompleted":true})");
    settings.close();
    TavrinProcess again;
    ASSERT_TRUE(startUnderGnome(again, gnome, root.path(), QStringLiteral("http://127.0.0.1:9")))
        << again.output.toStdString();
    ASSERT_TRUE(again.waitFor("🖥️ Wayland session on GNOME", 15000));
    ASSERT_TRUE(again.launchAgain({QStringLiteral("--settings")}));
    texts = accessibleTexts(gnome, again.pid(), QString::fromUtf8(selectionRemedy),
        {QStringLiteral("Tavrin Settings/General")}, &found);
    EXPECT_TRUE(found) << texts.toStdString();
    for (const char *expected :
        {hotKeysRemedy, pasteRemedy, selectionRemedy, "Hot keys: ", "Paste: ", "Selected text: "}) {
        EXPECT_TRUE(texts.contains(QString::fromUtf8(expected))) << expected << "\n"
                                                                 << texts.toStdString();
    }
    EXPECT_FALSE(texts.contains(QStringLiteral("Screen capture: "))) << texts.toStdString();
    shoot(again.pid(), QStringLiteral("Tavrin Settings"), QStringLiteral("settings-general"));
    texts = accessibleTexts(gnome, again.pid(), QStringLiteral("--toggle-recording"),
        {QStringLiteral("Tavrin Settings/Hotkeys")}, &found);
    EXPECT_TRUE(found) << texts.toStdString();
    EXPECT_TRUE(texts.contains(QString::fromUtf8(hotKeysRemedy))) << texts.toStdString();
    shoot(again.pid(), QStringLiteral("Tavrin Settings"), QStringLiteral("settings-hotkeys"));

    // The status item in the tray host on XWayland shows the warning triangle (its menu rows,
    // one per missing facility, are read offscreen: a click sent to XWayland here opens nothing).
    QByteArray windows;
    ASSERT_TRUE(runWithInput(gnome.clientEnvironment(), QStringLiteral("xdotool"),
        {QStringLiteral("search"), QStringLiteral("--pid"), QString::number(again.pid())}, {},
        &windows));
    const QString iconShot = QStringLiteral(TAVRIN_E2E_SCREENSHOTS "/gnome-tray-icon.png");
    bool shot = false;
    for (const QByteArray &id : windows.split('\n')) {
        QByteArray shape;
        if (!id.isEmpty()
            && runWithInput(gnome.clientEnvironment(), QStringLiteral("xdotool"),
                {QStringLiteral("getwindowgeometry"), QString::fromLatin1(id)}, {}, &shape)
            && shape.contains("Geometry: 22x22")) {
            shot = gnome.windowImage(id.toUInt(), iconShot);
        }
    }
    ASSERT_TRUE(shot) << windows.toStdString();
    const QImage icon = QImage(iconShot).convertToFormat(QImage::Format_RGB32);
    int warning = 0;
    for (int y = 0; y < icon.height(); ++y) {
        for (int x = 0; x < icon.width(); ++x) {
            const QRgb pixel = icon.pixel(x, y);
            warning += std::abs(qRed(pixel) - 0xD2) <= 6 && std::abs(qGreen(pixel) - 0x99) <= 6
                && std::abs(qBlue(pixel) - 0x22) <= 6;
        }
    }
    EXPECT_GT(warning, 10) << "the warning triangle";
    ASSERT_TRUE(again.quit());
}

// A dictation on GNOME 43: toggled by the command-line action (no global shortcuts), nothing
// types it (no virtual keyboard; the remote-desktop portal would put a dialog up), so the text
// waits on the clipboard, the bar says "Press Ctrl+V to paste" and nothing reports it pasted.
// The field in front, an X11 one, keeps the focus.
TEST_F(GnomeEndToEnd, ADictationWaitsOnTheClipboardForCtrlV)
{
    FakeServiceProcess service;
    ASSERT_TRUE(service.start(0));
    QProcessEnvironment x11Field = gnome.clientEnvironment();
    x11Field.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    TextFieldProcess field(QStringLiteral(TAVRIN_TEXT_FIELD), {}, x11Field);
    ASSERT_TRUE(field.start());
    ASSERT_TRUE(waitUntil([&] { return gnome.activeX11Window() != 0; }, 10000));
    const quint32 front = gnome.activeX11Window();

    TavrinProcess app;
    ASSERT_TRUE(startUnderGnome(app, gnome, root.path(), service.baseURL()))
        << app.output.toStdString();
    ASSERT_TRUE(app.waitFor("🖥️ Wayland session on GNOME", 15000)) << app.output.toStdString();
    ASSERT_TRUE(app.launchAgain({QStringLiteral("--toggle-recording")}));
    ASSERT_TRUE(app.waitFor("Engine started successfully", 10000)) << app.output.toStdString();
    speak();
    EXPECT_EQ(gnome.activeX11Window(), front) << "the panel never takes focus";
    ASSERT_TRUE(app.launchAgain({QStringLiteral("--toggle-recording")}));
    ASSERT_TRUE(app.waitFor("PASTE FAILED", 20000)) << app.output.toStdString();
    bool found = false;
    const QString texts = accessibleTexts(
        gnome, app.pid(), QStringLiteral("✓ Text copied - Press Ctrl+V to paste"), {}, &found);
    EXPECT_TRUE(found) << texts.toStdString();
    shoot(app.pid(), QStringLiteral("Tavrin Recorder"), QStringLiteral("press-ctrl-v"));
    EXPECT_EQ(app.count("PASTE SUCCESS"), 0);
    EXPECT_EQ(gnome.activeX11Window(), front);

    // Any X11 program on XWayland reads the text, as the user's Ctrl+V would.
    QByteArray clipboard;
    ASSERT_TRUE(runWithInput(gnome.clientEnvironment(), QStringLiteral("xclip"),
        {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")}, {},
        &clipboard));
    EXPECT_EQ(clipboard, spokenText.toUtf8());
    EXPECT_EQ(field.text(), QString()) << "nothing was typed";
    ASSERT_TRUE(app.quit());
    EXPECT_FALSE(app.output.contains(spokenText.toUtf8()));
}

TEST_F(DictationEndToEnd, SpeechIsPastedIntoXterm)
{
    FakeServiceProcess service;
    ASSERT_TRUE(service.start(0));
    XtermProcess xterm;
    ASSERT_TRUE(xterm.start());
    TavrinProcess app;
    ASSERT_TRUE(app.start(root.path(), service.baseURL())) << app.output.toStdString();
    settle(1500);
    ASSERT_TRUE(DesktopTools::activate(xterm.windowId()));

    ASSERT_TRUE(press("ctrl+alt+space"));
    ASSERT_TRUE(app.waitFor("Engine started successfully", 10000)) << app.output.toStdString();
    speak();
    settle(300);
    ASSERT_TRUE(press("ctrl+alt+space"));
    ASSERT_TRUE(xterm.waitForReceived(spokenText, 20000)) << xterm.received().toStdString() << "\n"
                                                          << app.output.toStdString();
    EXPECT_EQ(DesktopTools::activeWindow(), xterm.windowId());
    ASSERT_TRUE(app.quit());
}

TEST_F(DictationEndToEnd, CancelWhileTheServiceDelaysPastesNothing)
{
    FakeServiceProcess service;
    ASSERT_TRUE(service.start(4000));
    TextFieldProcess field(QStringLiteral(TAVRIN_TEXT_FIELD));
    ASSERT_TRUE(field.start());
    const TextFieldProcess::Formats clipboard = usersClipboard();
    ASSERT_TRUE(field.setClipboard(clipboard));
    TavrinProcess app;
    ASSERT_TRUE(app.start(root.path(), service.baseURL())) << app.output.toStdString();
    settle(1500);
    ASSERT_TRUE(DesktopTools::activate(field.windowId()));

    ASSERT_TRUE(press("ctrl+alt+space"));
    ASSERT_TRUE(app.waitFor("Engine started successfully", 10000)) << app.output.toStdString();
    speak();
    settle(300);
    ASSERT_TRUE(press("ctrl+alt+space"));
    ASSERT_TRUE(waitUntil([&] { return !service.chatRequests().isEmpty(); }, 20000));
    screenshot(QStringLiteral("panel-processing"));
    ASSERT_TRUE(press("ctrl+alt+c"));
    // Past the delayed answer and the paste's own delays.
    settle(6000);
    EXPECT_EQ(field.text(), QString());
    EXPECT_EQ(app.count("PASTING TEXT"), 0) << app.output.toStdString();
    const std::optional<TextFieldProcess::Formats> after = field.dumpClipboard();
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(
        after->value(QStringLiteral("text/plain")), clipboard.value(QStringLiteral("text/plain")));
    EXPECT_EQ(service.chatRequests().size(), 1) << "no further attempt after the cancel";
    ASSERT_TRUE(app.quit());
    EXPECT_TRUE(storedHistory().isEmpty());
}

TEST_F(DictationEndToEnd, ARejectedKeyShowsItsMessageAndPastesNothing)
{
    FakeServiceProcess service;
    ASSERT_TRUE(service.start(0, 401));
    TextFieldProcess field(QStringLiteral(TAVRIN_TEXT_FIELD));
    ASSERT_TRUE(field.start());
    TavrinProcess app;
    ASSERT_TRUE(app.start(root.path(), service.baseURL())) << app.output.toStdString();
    settle(1500);
    ASSERT_TRUE(DesktopTools::activate(field.windowId()));
    // The error bubble's icon colour (#FF6B6B): nowhere on the screen before the failure.
    const QColor errorIcon(0xFF, 0x6B, 0x6B);
    EXPECT_EQ(pixelsNear(errorIcon), 0);

    ASSERT_TRUE(press("ctrl+alt+space"));
    ASSERT_TRUE(app.waitFor("Engine started successfully", 10000)) << app.output.toStdString();
    speak();
    settle(300);
    ASSERT_TRUE(press("ctrl+alt+space"));
    ASSERT_TRUE(app.waitFor("transcribeAudio() FAILED", 20000)) << app.output.toStdString();
    EXPECT_TRUE(waitUntil([&] { return pixelsNear(errorIcon) > 20; }, 5000))
        << "no error bubble on the screen";
    screenshot(QStringLiteral("panel-message"));
    EXPECT_EQ(field.text(), QString());
    EXPECT_EQ(DesktopTools::activeWindow(), field.windowId());
    EXPECT_EQ(app.count("PASTING TEXT"), 0);
    ASSERT_TRUE(app.quit());
    EXPECT_TRUE(storedHistory().isEmpty());
}

} // namespace

TEST_F(DictationEndToEnd, TheSessionEndingMidRecordingSavesTheRecordingWithoutTranscribing)
{
    FakeServiceProcess service;
    ASSERT_TRUE(service.start(0));
    TavrinProcess app;
    ASSERT_TRUE(app.start(root.path(), service.baseURL())) << app.output.toStdString();
    settle(1500);
    ASSERT_TRUE(press("ctrl+alt+space"));
    ASSERT_TRUE(app.waitFor("Engine started successfully", 10000)) << app.output.toStdString();
    speak();
    settle(300);
    // SIGTERM, as a logout sends it.
    ASSERT_TRUE(app.quit()) << app.output.toStdString();
    EXPECT_EQ(app.count("💾 Saved the recording in progress before quitting: "), 1)
        << app.output.toStdString();
    EXPECT_TRUE(service.chatRequests().isEmpty()) << "saved, not transcribed";

    const QDir recordings(root.filePath(QStringLiteral("Documents/Recordings")));
    const QStringList wavs = recordings.entryList({QStringLiteral("*.wav")}, QDir::Files);
    ASSERT_EQ(wavs.size(), 1)
        << recordings.entryList(QDir::Files | QDir::Hidden).join(' ').toStdString();
    const QString wav = recordings.filePath(wavs.first());
    const QString opus = wav.left(wav.size() - 4) + QStringLiteral(".opus");
    const double wavSeconds = probeSeconds(wav);
    EXPECT_GT(wavSeconds, probeSeconds(speech)) << "the whole speech is in the file";
    EXPECT_NEAR(probeSeconds(opus), wavSeconds, 0.05);
    EXPECT_TRUE(
        recordings.entryList({QStringLiteral("*.partial")}, QDir::Files | QDir::Hidden).isEmpty());
}

// A crash mid-recording: the next start recovers the recording, lists it in the history to be
// transcribed by its row's retry, and says so once in the recorder bar.
TEST_F(DictationEndToEnd, ARecordingCutShortByACrashComesBackInTheHistory)
{
    FakeServiceProcess service;
    ASSERT_TRUE(service.start(0));
    {
        TavrinProcess app;
        ASSERT_TRUE(app.start(root.path(), service.baseURL())) << app.output.toStdString();
        settle(1500);
        ASSERT_TRUE(press("ctrl+alt+space"));
        ASSERT_TRUE(app.waitFor("Engine started successfully", 10000)) << app.output.toStdString();
        speak();
        ASSERT_TRUE(app.kill());
    }
    const QDir recordings(root.filePath(QStringLiteral("Documents/Recordings")));
    ASSERT_FALSE(recordings.entryList({QStringLiteral("*.wav.partial")}, QDir::Files | QDir::Hidden)
                     .isEmpty());

    TavrinProcess app;
    ASSERT_TRUE(app.start(root.path(), service.baseURL())) << app.output.toStdString();
    ASSERT_TRUE(app.waitFor("🩹 Added 1 recovered recording(s) to the history", 20000))
        << app.output.toStdString();
    settle(600);
    screenshot(QStringLiteral("recorder-recovered-recording"));
    const QJsonArray history = storedHistory();
    ASSERT_EQ(history.size(), 1);
    const QJsonObject item = history.first().toObject();
    EXPECT_EQ(item.value(QStringLiteral("transcriptionText")).toString(),
        QStringLiteral("(not transcribed)"));
    const QString file = QUrl(item.value(QStringLiteral("audioFileURL")).toString()).toLocalFile();
    EXPECT_TRUE(file.endsWith(QStringLiteral(".opus"))) << file.toStdString();
    EXPECT_GT(probeSeconds(file), probeSeconds(speech) * 0.5) << "the speech is in the file";
    EXPECT_TRUE(service.chatRequests().isEmpty()) << "nothing is sent until the user asks";
    EXPECT_EQ(app.count("Recovered an interrupted recording"), 1);
}

// KWin 5.27 on a virtual output with XWayland and the desktop portal's KDE backend, as a Plasma
// session has them: Tavrin's windows on XWayland, the recording toggled by the command-line
// action, Ctrl+V typed by the portal's remote-desktop keyboard into Wayland-native fields of Qt
// and GTK, the text put on the clipboard by data-control, and the user's clipboard, set by the
// Qt field as a copy would, back byte for byte. Which window is active is KWin's own word. On
// the same KWin and Tavrin, for CI time: an omnibar snippet pasted back, a screenshot copied.
TEST_F(DictationEndToEnd, OnKWinThePortalsKeyboardPastesIntoWaylandFieldsAndTheClipboardComesBack)
{
    KWinSession kwin;
    // KWin's screenshot service, asked for as the package's entry asks, for the test's binary.
    QFile entry(QStringLiteral(TAVRIN_DESKTOP_ENTRY));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    QStringList restricted;
    for (const QByteArray &line : entry.readAll().split('\n')) {
        if (line.startsWith("X-KDE-DBUS-Restricted-Interfaces=")) {
            restricted.append(QString::fromUtf8(line));
        }
    }
    ASSERT_EQ(restricted.size(), 1) << "the package's entry asks KWin for screenshots";
    kwin.addDesktopEntry(QStringLiteral("tavrin"), QStringLiteral(TAVRIN_EXECUTABLE), restricted);
    QString failure;
    ASSERT_TRUE(kwin.start(&failure)) << failure.toStdString();
    FakeServiceProcess service;
    ASSERT_TRUE(service.start(0));
    // The app's keyring is the session's own.
    QProcess store;
    store.setProcessEnvironment(kwin.clientEnvironment());
    store.start(QStringLiteral("secret-tool"),
        {QStringLiteral("store"), QStringLiteral("--label=Tavrin AI e2e"),
            QStringLiteral("service"), QStringLiteral("com.zundra.ai"), QStringLiteral("account"),
            QStringLiteral("openrouter-api-key")});
    ASSERT_TRUE(store.waitForStarted(5000));
    store.write(testKey);
    store.closeWriteChannel();
    ASSERT_TRUE(store.waitForFinished(10000) && store.exitCode() == 0)
        << store.readAllStandardError().toStdString();

    QProcessEnvironment qtField = kwin.clientEnvironment();
    qtField.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    // Qt's Wayland platform keeps the clipboard's data past the end of the field's run.
    qtField.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    TextFieldProcess owner(QStringLiteral(TAVRIN_TEXT_FIELD),
        {QStringLiteral("--title"), QStringLiteral("clipboard owner")}, qtField);
    ASSERT_TRUE(owner.start());
    ASSERT_TRUE(waitUntil([&] { return kwin.activeProcessId() == owner.processId(); }, 10000));
    // A Wayland client copies with the serial of its last key, as a Ctrl+C would give it.
    ASSERT_TRUE(kwin.pressKeys({QStringLiteral("a")}));
    ASSERT_TRUE(owner.waitForText(QStringLiteral("a")));
    const TextFieldProcess::Formats clipboard = usersClipboard();
    ASSERT_TRUE(owner.setClipboard(clipboard));
    const QProcessEnvironment reader = kwin.clientEnvironment();
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto now = clipboardThroughDataControl(reader);
            return now && now->value(QStringLiteral("text/html")) == clipboard.value("text/html");
        },
        10000))
        << "the Qt field owns the Wayland clipboard";

    writeWaylandSnippet(root.path(), QStringLiteral("Kind regards from KWin"));
    TavrinProcess app;
    const QProcessEnvironment session = kwin.clientEnvironment(QProcessEnvironment());
    for (const QString &name : session.keys()) {
        app.extraEnvironment.insert(name, session.value(name));
    }
    ASSERT_TRUE(app.start(root.path(), service.baseURL())) << app.output.toStdString();
    ASSERT_TRUE(app.waitFor("remote-desktop keyboard in use", 20000)) << app.output.toStdString();
    EXPECT_EQ(app.count("🪟 Window platform: xcb (Wayland session with XWayland at "), 1)
        << app.output.toStdString();

    QProcessEnvironment gtkField = kwin.clientEnvironment();
    gtkField.insert(QStringLiteral("GDK_BACKEND"), QStringLiteral("wayland"));
    const WaylandDesk desk {QStringLiteral("kwin"), qtField, gtkField,
        [&] { return kwin.activeProcessId(); },
        [&](const QString &path) { return kwin.screenshot(path); },
        [&](qint64 pid) {
            QStringList native;
            for (const KWinSession::Window &window : kwin.windows()) {
                if (window.processId == pid && !window.x11) {
                    native.append(window.caption);
                }
            }
            return native;
        },
        [&] { return clipboardThroughDataControl(reader); }};
    ASSERT_NO_FATAL_FAILURE(dictateIntoWaylandFields(app, desk, clipboard));

    // The omnibar, opened by its command-line action over a Wayland-native field, pastes the
    // chosen snippet there through the portal's keyboard and gives the user's clipboard back.
    ASSERT_TRUE(app.waitFor("[ApplicationIndexer] Indexed", 30000)) << app.output.toStdString();
    {
        TextFieldProcess target(QStringLiteral(TAVRIN_TEXT_FIELD), {}, qtField);
        ASSERT_TRUE(target.start());
        ASSERT_TRUE(waitUntil([&] { return kwin.activeProcessId() == target.processId(); }, 10000));
        ASSERT_TRUE(app.launchAgain({QStringLiteral("--show-omnibar")}));
        ASSERT_TRUE(app.waitFor("Window shown", 10000)) << app.output.toStdString();
        ASSERT_TRUE(waitUntil([&] { return kwin.activeProcessId() == app.pid(); }, 10000))
            << "the omnibar takes the keyboard";
        QStringList keys;
        for (const QChar c : QStringLiteral("wayland greeting")) {
            keys << (c == QLatin1Char(' ') ? QStringLiteral("space") : QString(c));
        }
        ASSERT_TRUE(kwin.pressKeys(keys));
        settle(300);
        EXPECT_TRUE(
            kwin.screenshot(QStringLiteral(TAVRIN_E2E_SCREENSHOTS "/kwin-omnibar-snippet.png")));
        ASSERT_TRUE(kwin.pressKeys({QStringLiteral("Return")}));
        ASSERT_TRUE(target.waitForText(QStringLiteral("Kind regards from KWin"), 15000))
            << target.text().toStdString() << "\n"
            << app.output.toStdString();
        EXPECT_EQ(kwin.activeProcessId(), target.processId()) << "the field is active again";
        ASSERT_TRUE(app.waitFor("Restored 1 clipboard item(s)", 10000, 3))
            << app.output.toStdString();
        const std::optional<TextFieldProcess::Formats> restored
            = clipboardThroughDataControl(reader);
        ASSERT_TRUE(restored.has_value());
        for (auto it = clipboard.constBegin(); it != clipboard.constEnd(); ++it) {
            EXPECT_EQ(restored->value(it.key()), it.value()) << it.key().toStdString();
        }
        settle(200);
        EXPECT_TRUE(
            kwin.screenshot(QStringLiteral(TAVRIN_E2E_SCREENSHOTS "/kwin-snippet-pasted.png")));
    }

    // The screenshot overlay comes up frozen over the Wayland windows, taken by KWin.
    EXPECT_EQ(app.count("KWin screenshots allowed"), 1) << app.output.toStdString();
    owner.setText(QStringLiteral("pixels under the region"));
    ASSERT_TRUE(owner.waitForText(QStringLiteral("pixels under the region")));
    settle(300);
    const QString before = QStringLiteral(TAVRIN_E2E_SCREENSHOTS "/kwin-before-capture.png");
    ASSERT_TRUE(kwin.screenshot(before));
    ASSERT_NO_FATAL_FAILURE(captureOverlayIsFrozen(app, desk, owner));

    // A region over the field's edge and text, dragged with KWin's fake pointer and copied with
    // Ctrl+C: the PNG a Wayland client pastes holds the screen's pixels as KWin composed them
    // before the overlay came. It stops short of the text's end, where the field's cursor blinks.
    ASSERT_TRUE(kwin.drag({380, 320}, {560, 480}));
    ASSERT_TRUE(app.waitFor("✅ Editor shown", 10000)) << app.output.toStdString();
    ASSERT_TRUE(waitUntil([&] { return kwin.activeProcessId() == app.pid(); }, 10000))
        << "the editor takes the keyboard";
    settle(300);
    EXPECT_TRUE(kwin.screenshot(QStringLiteral(TAVRIN_E2E_SCREENSHOTS "/kwin-editor.png")));
    ASSERT_TRUE(kwin.pressKeys({QStringLiteral("ctrl+c")}));
    ASSERT_TRUE(app.waitFor("✅ Copied screenshot to clipboard", 10000)) << app.output.toStdString();
    QByteArray png;
    ASSERT_TRUE(waitUntil(
        [&] {
            return runWith(reader, QStringLiteral("wl-paste"),
                       {QStringLiteral("--no-newline"), QStringLiteral("--type"),
                           QStringLiteral("image/png")},
                       &png)
                && !png.isEmpty();
        },
        10000))
        << "no PNG on the Wayland clipboard";
    const QImage copy = QImage::fromData(png, "PNG").convertToFormat(QImage::Format_RGB32);
    copy.save(QStringLiteral(TAVRIN_E2E_SCREENSHOTS "/kwin-copied-region.png"));
    ASSERT_EQ(copy.size(), QSize(180, 160));
    const QImage under
        = QImage(before).convertToFormat(QImage::Format_RGB32).copy(380, 320, 180, 160);
    int differing = 0;
    QPoint first(-1, -1);
    for (int y = 0; y < copy.height(); ++y) {
        for (int x = 0; x < copy.width(); ++x) {
            if (copy.pixel(x, y) != under.pixel(x, y)) {
                first = differing++ ? first : QPoint(x, y);
            }
        }
    }
    EXPECT_EQ(differing, 0) << "the screen's own pixels; first apart at " << first.x() << ","
                            << first.y() << ": " << std::hex << copy.pixel(first) << " against "
                            << under.pixel(first);
    EXPECT_TRUE(kwin.screenshot(QStringLiteral(TAVRIN_E2E_SCREENSHOTS "/kwin-copied.png")));
    ASSERT_TRUE(app.quit());
    EXPECT_FALSE(app.output.contains(spokenText.toUtf8()));
}

// KWin with a desktop portal that has no backend, so nothing types for Tavrin: the text waits on
// the clipboard, put there through data-control, the recorder says "Press Ctrl+V to paste", and
// the user's own Ctrl+V pastes it into the Wayland field. KWin hands an XWayland window's
// clipboard to Wayland programs only while an X11 window is active, so the X11 clipboard would
// have left the user's old text there.
TEST_F(DictationEndToEnd, OnKWinWithoutThePortalsKeyboardTheUsersCtrlVPastesTheText)
{
    KWinSession kwin;
    kwin.portalBackends = false;
    QString failure;
    ASSERT_TRUE(kwin.start(&failure)) << failure.toStdString();
    FakeServiceProcess service;
    ASSERT_TRUE(service.start(0));
    QProcess store;
    store.setProcessEnvironment(kwin.clientEnvironment());
    store.start(QStringLiteral("secret-tool"),
        {QStringLiteral("store"), QStringLiteral("--label=Tavrin AI e2e"),
            QStringLiteral("service"), QStringLiteral("com.zundra.ai"), QStringLiteral("account"),
            QStringLiteral("openrouter-api-key")});
    ASSERT_TRUE(store.waitForStarted(5000));
    store.write(testKey);
    store.closeWriteChannel();
    ASSERT_TRUE(store.waitForFinished(10000) && store.exitCode() == 0);

    QProcessEnvironment qtField = kwin.clientEnvironment();
    qtField.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    qtField.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    TextFieldProcess field(QStringLiteral(TAVRIN_TEXT_FIELD), {}, qtField);
    ASSERT_TRUE(field.start());
    ASSERT_TRUE(waitUntil([&] { return kwin.activeProcessId() == field.processId(); }, 10000));
    // The user's old clipboard, from the field as a copy would make it.
    ASSERT_TRUE(kwin.pressKeys({QStringLiteral("a")}));
    ASSERT_TRUE(field.waitForText(QStringLiteral("a")));
    ASSERT_TRUE(field.setClipboard({{QStringLiteral("text/plain"), QByteArrayLiteral("old")}}));

    TavrinProcess app;
    const QProcessEnvironment session = kwin.clientEnvironment(QProcessEnvironment());
    for (const QString &name : session.keys()) {
        app.extraEnvironment.insert(name, session.value(name));
    }
    ASSERT_TRUE(app.start(root.path(), service.baseURL())) << app.output.toStdString();
    ASSERT_TRUE(app.waitFor("RemoteDesktop missing", 20000)) << app.output.toStdString();

    ASSERT_TRUE(app.launchAgain({QStringLiteral("--toggle-recording")}));
    ASSERT_TRUE(app.waitFor("Engine started successfully", 10000)) << app.output.toStdString();
    settle(300);
    speak();
    ASSERT_TRUE(app.launchAgain({QStringLiteral("--toggle-recording")}));
    ASSERT_TRUE(app.waitFor("PASTE FAILED", 20000)) << app.output.toStdString();
    settle(300);
    EXPECT_TRUE(kwin.screenshot(QStringLiteral(TAVRIN_E2E_SCREENSHOTS "/kwin-press-ctrl-v.png")));
    EXPECT_EQ(app.count("PASTE SUCCESS"), 0);
    EXPECT_EQ(kwin.activeProcessId(), field.processId());
    // Nothing was typed: a marker typed now is all the field holds besides the "a".
    ASSERT_TRUE(kwin.pressKeys({QStringLiteral("m")}));
    ASSERT_TRUE(field.waitForText(QStringLiteral("am"))) << field.text().toStdString();
    // The user pastes it.
    ASSERT_TRUE(kwin.pressKeys({QStringLiteral("ctrl+v")}));
    ASSERT_TRUE(field.waitForText(QStringLiteral("am") + spokenText, 10000))
        << field.text().toStdString();
    ASSERT_TRUE(app.quit());
    EXPECT_FALSE(app.output.contains(spokenText.toUtf8()));
}
