// Every window of the real app opened and shut again and again, by key, by the window manager
// and by quitting, in an order drawn from a fixed seed. In the sanitizer build a fault is reported
// (and the app ends) the moment memory is misused, so the rounds also check that the app still
// runs and that every quit ends it cleanly.
#include "platform/core/UserDefaults.h"
#include "tests/e2e/TavrinProcess.h"
#include "tests/support/lib/DesktopTools.h"
#include "tests/support/lib/SessionFacility.h"
#include "tests/support/lib/TextFieldProcess.h"
#include "tests/support/lib/WaitUntil.h"
#include "tests/support/lib/XQuery.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <algorithm>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Every hot key the rounds press, set explicitly: the defaults are not this test's business.
const char *settingsJSON = R"({"onboardingCompleted":false,"onboardingCurrentStep":{"integer":6},
"KeyboardShortcuts_takeScreenshot":"{\"carbonKeyCode\":19,\"carbonModifiers\":768}",
"KeyboardShortcuts_toggleRecording":"{\"carbonKeyCode\":2,\"carbonModifiers\":2048}",
"KeyboardShortcuts_cancelRecording":"{\"carbonKeyCode\":53,\"carbonModifiers\":256}",
"KeyboardShortcuts_showOmnibar":"{\"carbonKeyCode\":49,\"carbonModifiers\":2304}",
"KeyboardShortcuts_openNotes":"{\"carbonKeyCode\":4,\"carbonModifiers\":2304}"})";

enum class Window { settings, notes, omnibar, editor, update, onboarding };
enum class Closer { key, windowManager, quit };

const char *name(Window w)
{
    switch (w) {
    case Window::settings:
        return "settings";
    case Window::notes:
        return "notes";
    case Window::omnibar:
        return "omnibar";
    case Window::editor:
        return "screenshot editor";
    case Window::update:
        return "update dialog";
    case Window::onboarding:
        return "onboarding";
    }
    return "?";
}

const char *name(Closer c)
{
    switch (c) {
    case Closer::key:
        return "key";
    case Closer::windowManager:
        return "window manager";
    case Closer::quit:
        return "quit";
    }
    return "?";
}

QString title(Window w)
{
    switch (w) {
    case Window::settings:
        return QStringLiteral("Tavrin Settings");
    case Window::notes:
        return QStringLiteral("Notes");
    case Window::omnibar:
        return QStringLiteral("Omnibar");
    case Window::editor:
        return QStringLiteral("Screenshot");
    case Window::update:
        return QStringLiteral("Software Update");
    case Window::onboarding:
        return QStringLiteral("Welcome to Tavrin AI");
    }
    return {};
}

bool xdotool(const QStringList &args)
{
    return DesktopTools::xdotool(args);
}

bool press(const char *keys)
{
    return xdotool({QStringLiteral("key"), QString::fromLatin1(keys)});
}

// The viewable windows named `match` exactly (or whose WM_CLASS instance is `match`), read over
// the test's own X connection. A window destroyed while the tree is read is passed over; the
// xdotool search this replaces failed as a whole then, which read as "no such window".
QList<quint32> visibleWindows(const QString &match, bool byClass = false)
{
    QList<quint32> ids;
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return ids;
    }
    const auto intern = [c](const char *name) {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return value;
    };
    const xcb_atom_t netName = intern("_NET_WM_NAME");
    const xcb_atom_t utf8 = intern("UTF8_STRING");
    const auto text = [c](xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
        QByteArray value;
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
            c, xcb_get_property(c, 0, window, property, type, 0, 256), nullptr);
        if (reply) {
            value = QByteArray(static_cast<const char *>(xcb_get_property_value(reply)),
                xcb_get_property_value_length(reply));
        }
        free(reply);
        return value;
    };
    std::vector<xcb_window_t> pending {xcb_setup_roots_iterator(xcb_get_setup(c)).data->root};
    for (bool root = true; !pending.empty(); root = false) {
        const xcb_window_t window = pending.back();
        pending.pop_back();
        if (!root) {
            xcb_get_window_attributes_reply_t *attributes
                = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
            const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            free(attributes);
            if (!viewable) {
                continue;
            }
            QByteArray value;
            if (byClass) {
                value = text(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
                value.truncate(value.indexOf('\0'));
            } else {
                value = text(window, netName, utf8);
                if (value.isEmpty()) {
                    value = text(window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY);
                }
            }
            if (QString::fromUtf8(value) == match) {
                ids.append(window);
            }
        }
        xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
        if (tree) {
            const xcb_window_t *children = xcb_query_tree_children(tree);
            pending.insert(
                pending.end(), children, children + xcb_query_tree_children_length(tree));
        }
        free(tree);
    }
    xcb_disconnect(c);
    return ids;
}

quint32 windowTitled(Window w, int timeoutMs)
{
    quint32 id = 0;
    waitUntil(
        [&] {
            const QList<quint32> ids = visibleWindows(title(w));
            id = ids.isEmpty() ? 0 : ids.front();
            return id != 0;
        },
        timeoutMs);
    return id;
}

bool noWindowTitled(Window w, int timeoutMs)
{
    return waitUntil([&] { return visibleWindows(title(w)).isEmpty(); }, timeoutMs);
}

class WindowSoak : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!DesktopTools::hasX11Desktop()) {
            TAVRIN_SKIP_OUTSIDE_SESSION() << "needs an X11 desktop with xdotool";
        }
        settingsPath = root.filePath(QStringLiteral("config/Zundra/settings.json"));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(settingsPath).path()));
        QFile settings(settingsPath);
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write(settingsJSON);
    }

    QString log() const { return app ? QString::fromUtf8(app->output) : QString(); }

    bool start()
    {
        app = std::make_unique<TavrinProcess>();
        return app->start(root.path(), QStringLiteral("http://127.0.0.1:9"));
    }

    // A quit as the session asks for it; the sanitizer ends a faulty process with an error.
    bool quit()
    {
        const bool clean = app->quit();
        app.reset();
        return clean;
    }

    // The next start opens the onboarding at its last page again.
    void resumeOnboardingAtTheEnd()
    {
        UserDefaults stored(settingsPath);
        stored.set(QStringLiteral("onboardingCompleted"), false);
        stored.set(QStringLiteral("onboardingCurrentStep"), qint64(6));
        stored.sync();
    }

    // The tray icon opens the status menu; the keyboard picks the row. False when no menu
    // came up: a click the tray host takes before the icon is ready opens nothing.
    bool chooseFromTheStatusMenu(int row)
    {
        // The tray host's panel, where the app's icon is its only client.
        const QList<quint32> trays = visibleWindows(QStringLiteral("panel"), true);
        if (trays.isEmpty()) {
            return false;
        }
        const QList<quint32> before = visibleWindows(QStringLiteral("tavrin"), true);
        XQuery x;
        const QPoint origin = x.rootPosition(trays.front());
        const QSize size = x.size(trays.front());
        if (!xdotool({QStringLiteral("mousemove"), QString::number(origin.x() + size.width() / 2),
                QString::number(origin.y() + size.height() / 2), QStringLiteral("click"),
                QStringLiteral("1")})) {
            return false;
        }
        // The menu, a new window of the app's, takes the keyboard once it is up.
        const bool menuUp = waitUntil(
            [&] {
                const QList<quint32> now = visibleWindows(QStringLiteral("tavrin"), true);
                return std::any_of(
                    now.begin(), now.end(), [&](quint32 id) { return !before.contains(id); });
            },
            2000);
        if (!menuUp) {
            return false;
        }
        for (int i = 0; i <= row; ++i) {
            if (!press("Down")) {
                return false;
            }
        }
        return press("Return");
    }

    quint32 open(Window w)
    {
        switch (w) {
        case Window::settings:
            if (!app->launchAgain()) {
                return 0;
            }
            break;
        case Window::notes:
            press("ctrl+alt+h");
            break;
        case Window::omnibar:
            press("ctrl+alt+space");
            break;
        case Window::editor: {
            const int overlays = app->count("📸 Capture overlay up");
            press("ctrl+shift+2");
            if (!app->waitFor("📸 Capture overlay up", 10000, overlays + 1)
                || !DesktopTools::drag({300, 200}, {560, 420})) {
                return 0;
            }
            break;
        }
        case Window::update:
            // Rows: Show Omnibar, Reset Recorder Position, Settings..., Check for Updates...
            // A click the tray host takes before the icon is ready opens nothing: asked again.
            for (int attempt = 0; attempt < 5; ++attempt) {
                if (!chooseFromTheStatusMenu(3)) {
                    continue;
                }
                if (const quint32 id = windowTitled(w, 4000)) {
                    return id;
                }
                press("Escape");
            }
            return 0;
        case Window::onboarding:
            // Only a start shows it.
            break;
        }
        return windowTitled(w, 15000);
    }

    // Closes by key or by the window manager; what the editor asks is answered "Discard".
    bool close(Window w, quint32 id, Closer how)
    {
        // The editor comes to the front a moment after it shows; it answers only there.
        DesktopTools::activate(id);
        waitUntil([&] { return DesktopTools::activeWindow() == id; }, 5000);
        // The frameless windows have no frame to close: their close request goes straight to
        // them, as a window manager's would.
        const bool frameless = w == Window::editor || w == Window::omnibar;
        const auto requestClose = [&] {
            return frameless ? DesktopTools::sendDeleteWindow(id)
                             : DesktopTools::askWindowManagerToClose(id);
        };
        if (w == Window::editor) {
            // It asks "Discard screenshot?" first; a request it missed is made again, and Return
            // answers once the question is up.
            const char *asked = "❓ Asking whether to discard the screenshot";
            const char *closed = "🔵 Closing editor window...";
            const int askedBefore = app->count(asked);
            const int closedBefore = app->count(closed);
            bool up = false;
            for (int attempt = 0; attempt < 4 && !up; ++attempt) {
                if (!(how == Closer::windowManager ? requestClose() : press("Escape"))) {
                    return false;
                }
                up = app->waitFor(asked, 2000, askedBefore + 1);
            }
            return up && press("Return") && app->waitFor(closed, 10000, closedBefore + 1)
                && noWindowTitled(w, 10000);
        }
        if (how == Closer::windowManager) {
            if (!requestClose()) {
                return false;
            }
            // A window the manager took in only just now may miss the first request; on a
            // loaded machine a new notes window can take seconds before it answers one.
            for (int attempt = 0; attempt < 20; ++attempt) {
                if (noWindowTitled(w, 1500)) {
                    return true;
                }
                requestClose();
            }
        } else {
            switch (w) {
            case Window::settings:
            case Window::notes:
                press("ctrl+w");
                break;
            case Window::omnibar:
            case Window::editor:
            case Window::update:
                press("Escape");
                break;
            case Window::onboarding:
                // Its last page's primary button finishes it, and the settings window opens.
                press("Return");
                break;
            }
        }
        return noWindowTitled(w, 10000);
    }

    // A walkthrough a quit left unfinished would open again at the next start, over whatever
    // the next round opens, and take its keys.
    void markOnboardingDone()
    {
        UserDefaults stored(settingsPath);
        stored.set(QStringLiteral("onboardingCompleted"), true);
        stored.sync();
    }

    QTemporaryDir root;
    QString settingsPath;
    std::unique_ptr<TavrinProcess> app;
};

// 20 rounds by default, about 100 s in the sanitizer build: the suite runs on two cores within
// its time budget. TAVRIN_SOAK_ROUNDS=50 (about 260 s) is the longer soak to run by hand.
TEST_F(WindowSoak, SeededRoundsOfOpeningAndClosingEveryWindow)
{
    const int rounds = qEnvironmentVariableIsSet("TAVRIN_SOAK_ROUNDS")
        ? qEnvironmentVariableIntValue("TAVRIN_SOAK_ROUNDS")
        : 20;
    // The path that once ended in "malloc(): unaligned fastbin chunk detected": a first run
    // taken to its end, "Check for Updates..." from the tray, Escape, then Ctrl+W on settings.
    ASSERT_TRUE(start()) << log().toStdString();
    quint32 onboarding = windowTitled(Window::onboarding, 15000);
    ASSERT_NE(onboarding, 0u) << log().toStdString();
    ASSERT_TRUE(close(Window::onboarding, onboarding, Closer::key)) << log().toStdString();
    quint32 settings = windowTitled(Window::settings, 10000);
    ASSERT_NE(settings, 0u) << log().toStdString();
    quint32 update = open(Window::update);
    ASSERT_NE(update, 0u) << log().toStdString();
    ASSERT_TRUE(close(Window::update, update, Closer::key)) << log().toStdString();
    ASSERT_TRUE(close(Window::settings, settings, Closer::key)) << log().toStdString();
    ASSERT_TRUE(app->running()) << log().toStdString();

    std::mt19937 random(20261217);
    const Window windows[] {Window::settings, Window::notes, Window::omnibar, Window::editor,
        Window::update, Window::onboarding};
    const Closer closers[] {Closer::key, Closer::windowManager, Closer::quit};
    for (int round = 1; round <= rounds; ++round) {
        const Window w = windows[random() % std::size(windows)];
        const Closer how = closers[random() % std::size(closers)];
        SCOPED_TRACE(testing::Message()
            << "round " << round << ": " << name(w) << " closed by " << name(how));
        if (w == Window::onboarding) {
            ASSERT_TRUE(quit()) << "a quit did not end the app cleanly";
            resumeOnboardingAtTheEnd();
            ASSERT_TRUE(start());
        }
        const quint32 id = open(w);
        ASSERT_NE(id, 0u) << log().toStdString();
        if (how == Closer::quit) {
            ASSERT_TRUE(quit()) << "a quit did not end the app cleanly";
            markOnboardingDone();
            ASSERT_TRUE(start());
            continue;
        }
        ASSERT_TRUE(close(w, id, how)) << log().toStdString();
        if (w == Window::onboarding && how == Closer::key) {
            const quint32 opened = windowTitled(Window::settings, 10000);
            ASSERT_NE(opened, 0u) << log().toStdString();
            ASSERT_TRUE(close(Window::settings, opened, Closer::key)) << log().toStdString();
        }
        ASSERT_TRUE(app->running()) << log().toStdString();
    }
    EXPECT_TRUE(quit());
}

} // namespace
