/*
 * Drives the Wayland backend and the real shortcut service against a fake desktop portal on a
 * private bus, and judges them by the handlers that ran and the portal calls that were recorded. A
 * test sets the fake's answers with portal(), then start() builds backend and service and defines
 * three shortcuts, and settled() waits until binding has ended, well or badly. Presses and
 * releases are sent from the fake's side. Since a handler that must not run gives no signal to
 * wait for, marked() sends one more shortcut behind them and waits for that. A table test checks
 * the trigger texts without a bus.
 */
#include "platform/wayland/GlobalShortcutsPortal.h"

#include "platform/core/UserDefaults.h"
#include "platform/wayland/WaylandDesktopBackend.h"
#include "platform/x11/GlobalShortcutService.h"
#include "tests/support/lib/FakeDesktopPortal.h"
#include "tests/support/lib/PrivateBus.h"
#include "tests/support/lib/SessionFacility.h"
#include "tests/support/lib/WaitUntil.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Behaviour = FakeDesktopPortal::Behaviour;
using State = GlobalShortcutsPortal::State;

constexpr int keyD = 2;
constexpr int keyK = 40;
constexpr int keySpace = 49;
// The names follow what the portal is sent, not the constants: carbonCommand is written as CTRL
// and carbonOption as ALT, while carbonControl becomes LOGO, as the trigger table below shows.
const int ctrl = KeyboardShortcut::carbonCommand;
const int alt = KeyboardShortcut::carbonOption;

// Counts the portal's Deactivated signals as the app's connection receives them: the backend,
// on the same connection, has its copy queued by then.
class SignalCounter : public QObject
{
    Q_OBJECT
public:
    int seen = 0;
public slots:
    // Connected by its text through SLOT(count()), so a rename would compile and fail only at run
    // time. The slot takes no arguments, and those of the signal are dropped.
    void count() { ++seen; }
};

// The backend of a Wayland session without compositor or XWayland, its portal on a private bus,
// and the real shortcut service over it: what reaches the handlers is what the app would run.
class GlobalShortcutsPortalTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (bus.address().isEmpty()) {
            TAVRIN_SKIP_OUTSIDE_SESSION() << "needs dbus-daemon: " << bus.failure().toStdString();
        }
        appBus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(bus.address(), QStringLiteral("tavrin-side")));
        ASSERT_TRUE(appBus->isConnected());
    }
    void TearDown() override
    {
        // The service works on a reference to the backend, and the backend uses the connection, so
        // they go in this order. The named connection is closed last, when neither can use it.
        service.reset();
        backend.reset();
        appBus.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("tavrin-side"));
    }

    // To be called before start(), so that the backend finds the portal when it probes. Without
    // this call the bus has no portal at all. The reference holds until fake is replaced or reset.
    FakeDesktopPortal &portal(FakeDesktopPortal::ShortcutsSessions how)
    {
        fake = std::make_unique<FakeDesktopPortal>(bus.address());
        EXPECT_TRUE(fake->isServing());
        fake->set(DesktopPortalProbe::globalShortcutsInterface, {Behaviour::Offer, 1});
        fake->setShortcutsSessions(how);
        return *fake;
    }

    // Alt+D records, Ctrl+Alt+Space opens the omnibar, Ctrl+Alt+K is the marker.
    void start(int deadlineMs = 60000)
    {
        // No compositor socket exists under this path and XWayland is off, which leaves the portal
        // as the only way to get hot keys. The desktop name KDE returns in the messages the tests
        // expect.
        WaylandDesktopBackend::Options options;
        options.bus = *appBus;
        options.waylandSocket = folder.filePath(QStringLiteral("no-compositor"));
        options.desktop = QStringLiteral("KDE");
        options.useXWayland = false;
        // The long default keeps a slow machine from running into the deadline. The test of
        // failures passes 300 to reach it quickly.
        options.portalTimeoutMs = deadlineMs;
        options.installCapture = false;
        backend = std::make_unique<WaylandDesktopBackend>(options);
        service = std::make_unique<GlobalShortcutService>(*backend, defaults);
        service->define(QStringLiteral("toggleRecording"), KeyboardShortcut {keyD, alt},
            QStringLiteral("Toggle Recording"));
        service->define(QStringLiteral("showOmnibar"), KeyboardShortcut {keySpace, ctrl | alt},
            QStringLiteral("Show Omnibar"));
        service->define(QStringLiteral("marker"), KeyboardShortcut {keyK, ctrl | alt});
        for (const QString &name : {QStringLiteral("toggleRecording"),
                 QStringLiteral("showOmnibar"), QStringLiteral("marker")}) {
            // The name is captured by value, because the handler runs long after the loop and its
            // list are gone.
            service->onKeyUp(name, [this, name] { fired.append(name); });
        }
    }
    bool settled()
    {
        // Idle and Binding are the states on the way; the others are results, failures among them.
        // A true result therefore says only that the attempt is over, and tests check the state
        // themselves.
        return waitUntil([&] {
            return backend->probed()
                && backend->globalShortcuts().state() != GlobalShortcutsPortal::State::Binding
                && backend->globalShortcuts().state() != GlobalShortcutsPortal::State::Idle;
        });
    }
    // Press and release of the marker, then wait for it: what was sent before has been seen.
    bool marked()
    {
        // Compares with the count from before, so the marker can be used several times in a test.
        // D-Bus keeps the order of messages from one sender, so when the marker fires, earlier
        // signals have been delivered.
        const qsizetype before = fired.count(QStringLiteral("marker"));
        return fake->activate(QStringLiteral("marker"))
            && fake->deactivate(QStringLiteral("marker"))
            && waitUntil([&] { return fired.count(QStringLiteral("marker")) > before; });
    }
    QList<FakeDesktopPortal::ShortcutsCall> callsOf(const char *method) const
    {
        QList<FakeDesktopPortal::ShortcutsCall> list;
        for (const auto &call : fake->shortcutsCalls()) {
            if (call.method == QLatin1String(method)) {
                list.append(call);
            }
        }
        return list;
    }

    // Declared first and so destroyed last: the fake portal, which TearDown leaves alone, still
    // has its bus when it goes.
    PrivateBus bus;
    QTemporaryDir folder;
    // Reads its path from folder, which must stay declared above it. The service keeps using these
    // defaults, so they must outlive it as well.
    UserDefaults defaults {folder.filePath(QStringLiteral("settings.json"))};
    std::unique_ptr<QDBusConnection> appBus;
    std::unique_ptr<FakeDesktopPortal> fake;
    std::unique_ptr<WaylandDesktopBackend> backend;
    std::unique_ptr<GlobalShortcutService> service;
    QStringList fired;
};

} // namespace

TEST(GlobalShortcutsPortalTrigger, KeysAreWrittenInThePortalsTriggerSyntax)
{
    const int shift = KeyboardShortcut::carbonShift;
    const int super = KeyboardShortcut::carbonControl;
    const struct
    {
        KeyboardShortcut keys;
        const char *trigger;
    } rows[] = {
        {{keyD, alt}, "ALT+D"},
        {{keySpace, ctrl | alt}, "CTRL+ALT+space"},
        {{36, super | shift}, "SHIFT+LOGO+Return"},
        {{122, 0}, "F1"},
        {{27, ctrl}, "CTRL+minus"},
        // No key of the table: the desktop is left to choose.
        {{200, ctrl}, ""},
    };
    for (const auto &row : rows) {
        // The order of modifiers in the text is fixed: super and shift come out as
        // SHIFT+LOGO+Return. For the unknown key 200 the whole trigger is empty, with no "CTRL+"
        // left over.
        EXPECT_EQ(GlobalShortcutsPortal::trigger(row.keys), QLatin1String(row.trigger))
            << row.trigger;
    }
}

TEST_F(GlobalShortcutsPortalTest, OnKWinTheShortcutsGoInCreateSessionAndTheReleaseRunsTheHandler)
{
    // The first value sets how the request for a session is answered and the second how binding
    // is. True makes the shortcuts count as bound from CreateSession on; false leaves them to
    // BindShortcuts.
    FakeDesktopPortal &kwin = portal({Behaviour::Offer, Behaviour::Offer, true});
    start();
    ASSERT_TRUE(settled());
    ASSERT_EQ(backend->globalShortcuts().state(), State::Bound)
        << backend->globalShortcuts().failure().toStdString();

    // One session for the three grabs, under the fixed token, with what the desktop shows.
    const auto created = callsOf("CreateSession");
    ASSERT_EQ(created.size(), 1);
    EXPECT_EQ(created[0].sessionToken, QStringLiteral("tavrin_hot_keys"));
    // Keyed by id, so the order in which the shortcuts were sent does not matter. The size check
    // below covers the third one, the marker.
    QHash<QString, QPair<QString, QString>> sent;
    for (const auto &[id, properties] : created[0].shortcuts) {
        sent.insert(id,
            {properties.value(QStringLiteral("description")).toString(),
                properties.value(QStringLiteral("preferred_trigger")).toString()});
    }
    EXPECT_EQ(sent.value(QStringLiteral("toggleRecording")),
        qMakePair(QStringLiteral("Toggle Recording"), QStringLiteral("ALT+D")));
    EXPECT_EQ(sent.value(QStringLiteral("showOmnibar")),
        qMakePair(QStringLiteral("Show Omnibar"), QStringLiteral("CTRL+ALT+space")));
    EXPECT_EQ(sent.size(), 3);
    // KWin 5.27 listed them bound: BindShortcuts would only open its system settings.
    EXPECT_EQ(callsOf("ListShortcuts").size(), 1);
    EXPECT_TRUE(callsOf("BindShortcuts").isEmpty());

    EXPECT_TRUE(backend->isAvailable());
    const FacilityStatus hotKeys = backend->facilities().front();
    EXPECT_TRUE(hotKeys.works) << hotKeys.text.toStdString();
    EXPECT_TRUE(hotKeys.text.contains(QLatin1String("global shortcuts of KDE")));
    EXPECT_EQ(
        service->status(QStringLiteral("toggleRecording")), GlobalShortcutService::Status::Active);
    EXPECT_EQ(service->desktopBinding(QStringLiteral("toggleRecording")), QStringLiteral("ALT+D"));

    // The press alone runs nothing; its release does, once.
    ASSERT_TRUE(kwin.activate(QStringLiteral("toggleRecording")));
    // The marker comes back after the press has been handled, so the count of 0 below is a result
    // and not just a check made too early.
    ASSERT_TRUE(marked());
    EXPECT_EQ(fired.count(QStringLiteral("toggleRecording")), 0);
    ASSERT_TRUE(kwin.deactivate(QStringLiteral("toggleRecording")));
    ASSERT_TRUE(waitUntil([&] { return fired.contains(QStringLiteral("toggleRecording")); }));
    // A release without its press, or of an id Tavrin never bound, runs nothing.
    ASSERT_TRUE(kwin.deactivate(QStringLiteral("showOmnibar")));
    ASSERT_TRUE(kwin.activate(QStringLiteral("somebodyElses")));
    ASSERT_TRUE(kwin.deactivate(QStringLiteral("somebodyElses")));
    ASSERT_TRUE(marked());
    EXPECT_EQ(fired.count(QStringLiteral("toggleRecording")), 1);
    EXPECT_EQ(fired.count(QStringLiteral("showOmnibar")), 0);

    // While a recorder holds the keys, the desktop's presses run nothing; the same keys taken
    // back need no new session.
    {
        // marked() is no help while the shortcuts are suspended, since the marker's handler would
        // stay silent too. The signals are counted on the app's own connection instead.
        SignalCounter releases;
        ASSERT_TRUE(appBus->connect(QString(), QStringLiteral("/org/freedesktop/portal/desktop"),
            QStringLiteral("org.freedesktop.portal.GlobalShortcuts"), QStringLiteral("Deactivated"),
            &releases, SLOT(count())));
        // The suspension lasts as long as this pointer, up to the closing brace.
        const std::shared_ptr<void> recording = service->suspend();
        ASSERT_TRUE(kwin.activate(QStringLiteral("showOmnibar")));
        ASSERT_TRUE(kwin.deactivate(QStringLiteral("showOmnibar")));
        ASSERT_TRUE(waitUntil([&] { return releases.seen == 1; }));
        // Must happen before the pointer goes. A release still queued at that moment would be
        // handled with the shortcuts active again and could run the handler.
        ASSERT_TRUE(handleWhatIsQueued());
    }
    ASSERT_TRUE(marked());
    EXPECT_EQ(fired.count(QStringLiteral("showOmnibar")), 0);
    EXPECT_EQ(callsOf("CreateSession").size(), 1);
}

TEST_F(GlobalShortcutsPortalTest, ADesktopThatBindsOnlyThroughBindShortcutsIsAskedThere)
{
    FakeDesktopPortal &desktop = portal({Behaviour::Offer, Behaviour::Offer, false});
    start();
    ASSERT_TRUE(settled());
    ASSERT_EQ(backend->globalShortcuts().state(), State::Bound)
        << backend->globalShortcuts().failure().toStdString();
    const auto bound = callsOf("BindShortcuts");
    ASSERT_EQ(bound.size(), 1);
    // The three shortcuts go in a single request, so the desktop is asked once and not three
    // times.
    EXPECT_EQ(bound[0].shortcuts.size(), 3);
    EXPECT_EQ(backend->globalShortcuts().triggers().value(QStringLiteral("toggleRecording")),
        QStringLiteral("ALT+D"));
    ASSERT_TRUE(desktop.activate(QStringLiteral("showOmnibar")));
    ASSERT_TRUE(desktop.deactivate(QStringLiteral("showOmnibar")));
    ASSERT_TRUE(marked());
    EXPECT_EQ(fired.count(QStringLiteral("showOmnibar")), 1);
}

TEST_F(GlobalShortcutsPortalTest, AShortcutChangedInSettingsIsBoundInANewSession)
{
    FakeDesktopPortal &kwin = portal({Behaviour::Offer, Behaviour::Offer, true});
    start();
    ASSERT_TRUE(settled());
    const QString first = kwin.shortcutsSession();
    ASSERT_FALSE(first.isEmpty());

    service->setShortcut(QStringLiteral("toggleRecording"), KeyboardShortcut {keyK, alt});
    // Waits for the second session before settled(), because the state may still be Bound from the
    // first one and settled() would return at once.
    ASSERT_TRUE(waitUntil([&] { return callsOf("CreateSession").size() == 2; }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(backend->globalShortcuts().state(), State::Bound);
    // The old session was closed first; the new one has the same token and the new keys.
    ASSERT_FALSE(callsOf("Close").isEmpty());
    EXPECT_EQ(callsOf("Close").front().sessionToken, QStringLiteral("tavrin_hot_keys"));
    // The portal derives a session's path from the caller and its token. Both are unchanged, so
    // the new session has the old path, and only the recorded calls tell the two apart.
    EXPECT_EQ(kwin.shortcutsSession(), first);
    QString trigger;
    // Kept in a variable because the loop walks a list inside its last element; a temporary list
    // would be gone before the first pass.
    const auto created = callsOf("CreateSession");
    for (const auto &[id, properties] : created.back().shortcuts) {
        if (id == QLatin1String("toggleRecording")) {
            trigger = properties.value(QStringLiteral("preferred_trigger")).toString();
        }
    }
    EXPECT_EQ(trigger, QStringLiteral("ALT+K"));
    ASSERT_TRUE(kwin.activate(QStringLiteral("toggleRecording")));
    ASSERT_TRUE(kwin.deactivate(QStringLiteral("toggleRecording")));
    ASSERT_TRUE(marked());
    EXPECT_EQ(fired.count(QStringLiteral("toggleRecording")), 1);
}

TEST_F(GlobalShortcutsPortalTest, EachWayThePortalFailsIsNamedWithWhatTheUserCanDo)
{
    const struct
    {
        const char *name;
        bool portalRuns;
        FakeDesktopPortal::ShortcutsSessions how;
        State state;
        const char *reason;
    } rows[] = {
        {"no portal runs", false, {}, State::NoPortal, "No desktop portal runs: install"},
        {"no GlobalShortcuts methods", true, {Behaviour::Absent}, State::Missing,
            "The desktop portal offers no global shortcuts"},
        {"session refused", true, {Behaviour::Refuse}, State::Refused,
            "KDE refused Tavrin's global shortcuts (the desktop turned the request down): allow "
            "them in its settings, then start Tavrin again."},
        {"binding refused", true, {Behaviour::Offer, Behaviour::Refuse, false}, State::Refused,
            "KDE refused Tavrin's global shortcuts"},
        {"session never answered", true, {Behaviour::NeverAnswer}, State::NotAnswering,
            "The desktop portal did not answer Tavrin's global shortcuts (no answer within 0.3 "
            "s); restart it or log in again."},
        {"binding never answered", true, {Behaviour::Offer, Behaviour::NeverAnswer, false},
            State::NotAnswering, "did not answer Tavrin's global shortcuts"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // The rows share one fixture, so each begins by taking down the previous set in the order
        // of TearDown. With fake reset too, the row without a portal really has none on the bus.
        service.reset();
        backend.reset();
        fake.reset();
        fired.clear();
        if (row.portalRuns) {
            portal(row.how);
        }
        // 300 ms is the "0.3 s" named in the reason for a session that is never answered, and it
        // keeps the two rows that wait for the deadline short.
        start(300);
        ASSERT_TRUE(settled());
        EXPECT_EQ(backend->globalShortcuts().state(), row.state);
        EXPECT_FALSE(backend->isAvailable());
        // The text has three parts, checked one by one: a fixed opening that names the desktop,
        // the reason of this row, and the advice to bind the commands by hand.
        const QString reason = backend->facilityReason(DesktopFacility::HotKeys);
        EXPECT_TRUE(reason.contains(QLatin1String(row.reason))) << reason.toStdString();
        EXPECT_TRUE(reason.startsWith(QLatin1String("Tavrin cannot listen for hot keys on KDE.")));
        EXPECT_TRUE(reason.endsWith(QLatin1String("bind the commands shown in Settings > Hotkeys "
                                                  "in the keyboard settings of KDE.")))
            << reason.toStdString();
        // Nothing else grabs them here: the service says so instead of claiming them.
        EXPECT_TRUE(waitUntil([&] {
            // Polled, because the service may learn of the failure only after the portal's state
            // has settled.
            return service->status(QStringLiteral("toggleRecording"))
                == GlobalShortcutService::Status::Unavailable;
        }));
    }
}

#include "GlobalShortcutsPortalTest.moc"
