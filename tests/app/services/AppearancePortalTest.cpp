#include "app/services/AppearancePortal.h"
#include "app/services/ReduceMotionSetting.h"
#include "tests/support/lib/SessionFacility.h"

#include "HaldenKit/Theme/ReduceMotion.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

// Full allocation stacks, so leaks inside Qt's D-Bus thread at exit are told apart from ours.
extern "C" const char *__asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}

namespace {

// The portal's protocol under a name of the test's own: the session may run (or activate) the
// real portal under org.freedesktop.portal.Desktop.
const QString fakePortalName = QStringLiteral("org.tavrin.test.AppearancePortal");

// Stands in for xdg-desktop-portal's Settings interface, version 1: Read answers the value
// wrapped in two variants, and an unknown key with the portal's NotFound error.
class FakePortal
    : public QObject
    , protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    uint colorScheme = 1;
    // Unset: the desktop does not have the key.
    std::optional<QVariant> enableAnimations = QVariant(true);
    int reads = 0;

public slots:
    QDBusVariant Read(const QString &group, const QString &key)
    {
        if (group == AppearancePortal::appearanceNamespace
            && key == AppearancePortal::colorSchemeKey) {
            ++reads;
            return QDBusVariant(
                QVariant::fromValue(QDBusVariant(QVariant::fromValue(colorScheme))));
        }
        if (group == AppearancePortal::interfaceNamespace
            && key == AppearancePortal::enableAnimationsKey && enableAnimations) {
            return QDBusVariant(QVariant::fromValue(QDBusVariant(*enableAnimations)));
        }
        sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
            QStringLiteral("Requested setting not found"));
        return {};
    }
};

class AppearancePortalTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!QDBusConnection::sessionBus().isConnected()) {
            TAVRIN_SKIP_OUTSIDE_SESSION() << "needs a session bus (the private desktop session)";
        }
        // The portal on a connection of its own, so the client reaches it through the bus.
        bus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(
            QDBusConnection::SessionBus, QStringLiteral("fake-portal")));
        ASSERT_TRUE(bus->isConnected());
        ASSERT_TRUE(bus->registerObject(
            AppearancePortal::objectPath, &portal, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(bus->registerService(fakePortalName));
    }
    void TearDown() override
    {
        if (bus) {
            bus->unregisterService(fakePortalName);
            bus->unregisterObject(AppearancePortal::objectPath);
            QDBusConnection::disconnectFromBus(QStringLiteral("fake-portal"));
        }
    }
    void changeSetting(const QString &group, const QString &key, uint value)
    {
        changeSetting(group, key, QVariant::fromValue(value));
    }
    void changeSetting(const QString &group, const QString &key, const QVariant &value)
    {
        QDBusMessage signal = QDBusMessage::createSignal(AppearancePortal::objectPath,
            AppearancePortal::interfaceName, QStringLiteral("SettingChanged"));
        signal << group << key << QVariant::fromValue(QDBusVariant(value));
        ASSERT_TRUE(bus->send(signal));
    }
    // Every signal sent before it has been handled once its answer is in: the answer leaves the
    // portal's connection after them.
    void refreshAndWait(AppearancePortal &appearance)
    {
        bool finished = false;
        const QMetaObject::Connection marker = QObject::connect(
            &appearance, &AppearancePortal::readFinished, [&] { finished = true; });
        appearance.refresh();
        ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, 5000));
        QObject::disconnect(marker);
    }

    FakePortal portal;
    std::unique_ptr<QDBusConnection> bus;
};

TEST_F(AppearancePortalTest, ReadsTheDoublyWrappedValueAndFollowsSettingChanged)
{
    AppearancePortal appearance(fakePortalName);
    QList<bool> changes;
    QObject::connect(&appearance, &AppearancePortal::prefersDarkChanged,
        [&](bool dark) { changes.append(dark); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return appearance.hasAnswered(); }, 5000));
    EXPECT_TRUE(appearance.prefersDark());
    EXPECT_EQ(portal.reads, 1);

    struct Signal
    {
        const char *group;
        uint value;
    };
    const Signal signals_[] {
        {"org.freedesktop.appearance", 0}, // no preference: light
        {"org.freedesktop.appearance", 1}, // prefer dark
        {"org.freedesktop.appearance", 2}, // prefer light
        {"org.gnome.desktop.interface", 1}, // another group: ignored
        {"org.freedesktop.appearance", 2},
        {"org.freedesktop.appearance", 1},
    };
    for (const Signal &each : signals_) {
        changeSetting(
            QString::fromLatin1(each.group), AppearancePortal::colorSchemeKey, each.value);
    }
    // The read's answer leaves the portal's connection after the signals, so once it is in,
    // every signal has been handled.
    portal.colorScheme = 1;
    refreshAndWait(appearance);
    EXPECT_EQ(changes, (QList<bool> {true, false, true, false, true}));
    EXPECT_TRUE(appearance.prefersDark());

    // Another client of the bus sending the same signal changes nothing.
    QDBusConnection impostor
        = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("impostor"));
    QDBusMessage forged = QDBusMessage::createSignal(AppearancePortal::objectPath,
        AppearancePortal::interfaceName, QStringLiteral("SettingChanged"));
    forged << AppearancePortal::appearanceNamespace << AppearancePortal::colorSchemeKey
           << QVariant::fromValue(QDBusVariant(QVariant::fromValue(uint(0))));
    ASSERT_TRUE(impostor.send(forged));
    // Ordered behind the forged signal through the bus: a call from the impostor to the
    // client's own connection would not be, so wait on a round trip of the impostor instead.
    impostor.interface()->isServiceRegistered(fakePortalName);
    // The read is the marker: its answer leaves the bus after the forged signal, and it sets the
    // scheme back to dark, so a forged change that got through would show as two more changes.
    refreshAndWait(appearance);
    EXPECT_TRUE(appearance.prefersDark());
    EXPECT_EQ(changes.size(), 5);
    QDBusConnection::disconnectFromBus(QStringLiteral("impostor"));
}

TEST_F(AppearancePortalTest, EnableAnimationsFalseReducesMotionForHaldenKit)
{
    portal.enableAnimations = QVariant(false);
    AppearancePortal appearance(fakePortalName);
    ASSERT_TRUE(QTest::qWaitFor([&] { return appearance.hasAnswered(); }, 5000));
    EXPECT_TRUE(appearance.reducesMotion());

    installReduceMotionSetting(appearance);
    int repaints = 0;
    QObject::connect(&HUI::ReduceMotionNotifier::shared(), &HUI::ReduceMotionNotifier::changed,
        &appearance, [&] { ++repaints; });
    EXPECT_TRUE(HUI::reduceMotion());

    QList<bool> changes;
    QObject::connect(&appearance, &AppearancePortal::reducesMotionChanged,
        [&](bool reduced) { changes.append(reduced); });
    struct Signal
    {
        const char *group;
        QVariant value;
    };
    const Signal signals_[] {
        {"org.gnome.desktop.interface", QVariant(true)}, // full motion
        {"org.gnome.desktop.interface", QVariant(false)}, // reduced
        {"org.freedesktop.appearance", QVariant(true)}, // another group: ignored
        {"org.gnome.desktop.interface", QVariant(uint(0))}, // not a boolean: full motion
        {"org.gnome.desktop.interface", QVariant(false)},
    };
    for (const Signal &each : signals_) {
        changeSetting(
            QString::fromLatin1(each.group), AppearancePortal::enableAnimationsKey, each.value);
    }
    refreshAndWait(appearance);
    EXPECT_EQ(changes, (QList<bool> {false, true, false, true}));
    // Components are told once per change, and read the value live.
    EXPECT_EQ(repaints, 4);
    EXPECT_TRUE(HUI::reduceMotion());
    changeSetting(AppearancePortal::interfaceNamespace, AppearancePortal::enableAnimationsKey,
        QVariant(true));
    EXPECT_TRUE(QTest::qWaitFor([] { return !HUI::reduceMotion(); }, 5000));
    HUI::setReduceMotionProvider({});
}

TEST_F(AppearancePortalTest, DesktopWithoutTheKeyKeepsFullMotionAndItsColourScheme)
{
    portal.enableAnimations.reset();
    AppearancePortal appearance(fakePortalName);
    ASSERT_TRUE(QTest::qWaitFor([&] { return appearance.hasAnswered(); }, 5000));
    EXPECT_FALSE(appearance.reducesMotion());
    EXPECT_TRUE(appearance.prefersDark());
}

TEST(AppearancePortalWithoutPortal, IsLight)
{
    if (!QDBusConnection::sessionBus().isConnected()) {
        TAVRIN_SKIP_OUTSIDE_SESSION() << "needs a session bus";
    }
    AppearancePortal appearance(QStringLiteral("org.tavrin.test.NoSuchPortal"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return appearance.hasAnswered(); }, 5000));
    EXPECT_FALSE(appearance.prefersDark());
    EXPECT_FALSE(appearance.reducesMotion());
}

TEST(AppearancePortalValue, UnwrapsOneOrTwoVariants)
{
    const QVariant once = QVariant::fromValue(QDBusVariant(QVariant::fromValue(uint(1))));
    const QVariant twice = QVariant::fromValue(QDBusVariant(once));
    EXPECT_EQ(AppearancePortal::colorSchemeFromReply(once), 1);
    EXPECT_EQ(AppearancePortal::colorSchemeFromReply(twice), 1);
    EXPECT_EQ(AppearancePortal::colorSchemeFromReply(QVariant::fromValue(uint(2))), 2);
    EXPECT_EQ(AppearancePortal::colorSchemeFromReply(QVariant(QStringLiteral("dark"))), -1);
}

TEST(AppearancePortalValue, NumbersNoSchemeCanBeAreNone)
{
    const struct
    {
        const char *name;
        QVariant value;
    } cases[] = {
        {"negative int", QVariant::fromValue(qint32(-5))},
        {"uint past int", QVariant::fromValue(uint(0x80000000))},
        {"int64 that wraps to 1", QVariant::fromValue((qint64(1) << 32) + 1)},
        {"uint64 past int64", QVariant::fromValue(~quint64(0))},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(AppearancePortal::colorSchemeFromReply(c.value), -1) << c.name;
        EXPECT_EQ(
            AppearancePortal::colorSchemeFromReply(QVariant::fromValue(QDBusVariant(c.value))), -1)
            << c.name;
    }
}

} // namespace

#include "AppearancePortalTest.moc"
