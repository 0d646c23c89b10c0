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

#include <atspi/atspi.h>
#include <gtest/gtest.h>

#include <functional>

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

// The first node of the app with process id pid that match holds, depth first, with a reference
// the caller drops.
AtspiAccessible *findAccessible(qint64 pid, const std::function<bool(AtspiAccessible *)> &match)
{
    std::function<AtspiAccessible *(AtspiAccessible *, int)> walk
        = [&](AtspiAccessible *node, int depth) -> AtspiAccessible * {
        if (match(node)) {
            return static_cast<AtspiAccessible *>(g_object_ref(node));
        }
        const gint count = depth < 40 ? atspi_accessible_get_child_count(node, nullptr) : 0;
        for (gint i = 0; i < count; ++i) {
            AtspiAccessible *child = atspi_accessible_get_child_at_index(node, i, nullptr);
            AtspiAccessible *found = child ? walk(child, depth + 1) : nullptr;
            if (child) {
                g_object_unref(child);
            }
            if (found) {
                return found;
            }
        }
        return nullptr;
    };
    AtspiAccessible *desktop = atspi_get_desktop(0);
    AtspiAccessible *found = nullptr;
    const gint apps = atspi_accessible_get_child_count(desktop, nullptr);
    for (gint i = 0; i < apps && !found; ++i) {
        AtspiAccessible *app = atspi_accessible_get_child_at_index(desktop, i, nullptr);
        if (app && atspi_accessible_get_process_id(app, nullptr) == guint(pid)) {
            found = walk(app, 0);
        }
        if (app) {
            g_object_unref(app);
        }
    }
    g_object_unref(desktop);
    return found;
}

bool hasState(AtspiAccessible *node, AtspiStateType state)
{
    AtspiStateSet *states = atspi_accessible_get_state_set(node);
    const bool has = states && atspi_state_set_contains(states, state);
    if (states) {
        g_object_unref(states);
    }
    return has;
}

// The search field of a shown omnibar, named by its placeholder.
AtspiAccessible *searchField(qint64 pid)
{
    return findAccessible(pid, [](AtspiAccessible *node) {
        gchar *name = atspi_accessible_get_name(node, nullptr);
        const bool named = name && QString::fromUtf8(name).startsWith(QStringLiteral("Search"));
        g_free(name);
        return named && atspi_accessible_get_role(node, nullptr) == ATSPI_ROLE_TEXT
            && hasState(node, ATSPI_STATE_SHOWING);
    });
}

// A field with the keyboard focus shows its caret blinking: two pictures of it differ. Both are
// kept under the name given, when one is.
bool caretBlinks(AtspiAccessible *field, const QString &name = {})
{
    AtspiRect *box = atspi_component_get_extents(
        atspi_accessible_get_component_iface(field), ATSPI_COORD_TYPE_SCREEN, nullptr);
    if (!box) {
        return false;
    }
    const QRect area(box->x, box->y, box->width, box->height);
    g_free(box);
    const auto grab = [&] {
        return QGuiApplication::primaryScreen()
            ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
            .toImage();
    };
    const QImage first = grab();
    QImage later;
    const bool blinks
        = !area.isEmpty() && waitUntil([&] { return (later = grab()) != first; }, 3000);
    if (!name.isEmpty()) {
        QDir().mkpath(QStringLiteral(TAVRIN_E2E_SCREENSHOTS));
        first.save(QStringLiteral(TAVRIN_E2E_SCREENSHOTS "/") + name + QStringLiteral("-a.png"));
        later.save(QStringLiteral(TAVRIN_E2E_SCREENSHOTS "/") + name + QStringLiteral("-b.png"));
    }
    return blinks;
}

// Escape and the hot key at once: the panel is shown again before Qt has counted it as
// inactive, and while the window manager still names the hidden panel as the active window.
// Every show gives the search field the keyboard focus, as AT-SPI and the screen see it, and
// the hidden panel is never taken for the application the user came from.
TEST(OmnibarEndToEnd, ShownAgainAtOnceTheSearchFieldHasTheFocus)
{
    if (!DesktopTools::hasX11Desktop()) {
        TAVRIN_SKIP_OUTSIDE_SESSION() << "needs the private desktop session";
    }
    ASSERT_LE(atspi_init(), 1) << "no accessibility bus";
    QTemporaryDir root;
    const QString config = root.filePath(QStringLiteral("config/Zundra"));
    ASSERT_TRUE(QDir().mkpath(config));
    QFile settings(config + QStringLiteral("/settings.json"));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    const QJsonObject values {{QStringLiteral("onboardingCompleted"), true},
        {QStringLiteral("KeyboardShortcuts_showOmnibar"),
            QString::fromUtf8(
                KeyboardShortcut::fromFlags(49, KeyboardShortcut::flagOption).toJson())}};
    settings.write(QJsonDocument(values).toJson());
    settings.close();
    TavrinProcess app;
    ASSERT_TRUE(app.start(root.path(), QStringLiteral("http://127.0.0.1:9")))
        << app.output.toStdString();

    constexpr int shows = 3;
    for (int show = 0; show < shows; ++show) {
        SCOPED_TRACE(show);
        // The hot key's grab may come a little after the tray: asked again until the panel shows.
        ASSERT_TRUE(waitUntil(
            [&] {
                if (app.count("Window shown") <= show) {
                    press("alt+space");
                }
                return app.waitFor("Window shown", 3000, show + 1);
            },
            20000))
            << app.output.toStdString();
        AtspiAccessible *field = nullptr;
        const bool focused = waitUntil(
            [&] {
                if (field) {
                    g_object_unref(field);
                }
                field = searchField(app.pid());
                return field && hasState(field, ATSPI_STATE_FOCUSED);
            },
            10000);
        EXPECT_TRUE(focused) << "the search field has the focus";
        EXPECT_TRUE(field
            && caretBlinks(
                field, show == 1 ? QStringLiteral("omnibar-shown-again-field") : QString()))
            << "its caret shows";
        if (field) {
            g_object_unref(field);
        }
        if (show == 1) {
            screenshot(QStringLiteral("omnibar-shown-again"));
        }
        ASSERT_TRUE(press("Escape"));
        ASSERT_TRUE(app.waitFor("hideWindow called", 10000, show + 1)) << app.output.toStdString();
    }
    // Another test's window may be in front at the first show; only our own panel must never be.
    EXPECT_EQ(app.count("Previous app is zundra"), 0) << "the hidden panel was taken as in front\n"
                                                      << app.output.toStdString();
    ASSERT_TRUE(app.quit());
}

} // namespace
