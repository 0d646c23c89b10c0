#include "platform/desktop/ShortcutKeyTable.h"
#include "platform/wayland/KWinScreenShot.h"
#include "platform/wayland/WaylandDesktopBackend.h"
#include "tests/support/lib/AwaitTask.h"
#include "tests/support/lib/KWinSession.h"
#include "tests/support/lib/SessionFacility.h"
#include "tests/support/lib/TextFieldProcess.h"
#include "tests/support/lib/UnreachableWayland.h"
#include "tests/support/lib/WaitUntil.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <xkbcommon/xkbcommon-keysyms.h>

// The Wayland backend against KWin 5.27 on a virtual output, with the desktop portal and its KDE
// backend on the session's bus: what a Plasma session offers an application that is not
// sandboxed.

namespace {

class KWinWaylandBackend : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString failure;
        if (!kwin.start(&failure)) {
            TAVRIN_SKIP_OUTSIDE_SESSION() << failure.toStdString();
        }
        fieldEnvironment = kwin.clientEnvironment();
        fieldEnvironment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        // Qt's Wayland platform keeps the clipboard's data past the end of the field's run.
        fieldEnvironment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    }

    // A Wayland-native field that KWin has made the active window.
    std::unique_ptr<TextFieldProcess> activeField()
    {
        auto field = std::make_unique<TextFieldProcess>(
            QStringLiteral(TAVRIN_TEXT_FIELD), QStringList {}, fieldEnvironment);
        if (!field->start()
            || !waitUntil([&] { return kwin.activeProcessId() == field->processId(); }, 10000)) {
            ADD_FAILURE() << "the field did not come up active\n"
                          << kwin.log().right(2000).toStdString();
            return nullptr;
        }
        return field;
    }

    KWinSession kwin;
    QTemporaryDir folder;
    QProcessEnvironment fieldEnvironment;
};

} // namespace

// The harness itself: keys from the fake-input tool reach the active Wayland client, and KWin's
// scripting tells which window that is and that it is not an XWayland one.
TEST_F(KWinWaylandBackend, TestKeysReachTheActiveWaylandField)
{
    const std::unique_ptr<TextFieldProcess> field = activeField();
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(kwin.pressKeys({QStringLiteral("h"), QStringLiteral("i")}));
    EXPECT_TRUE(field->waitForText(QStringLiteral("hi"))) << field->text().toStdString();
    bool listed = false;
    for (const KWinSession::Window &window : kwin.windows()) {
        if (window.processId == field->processId()) {
            listed = true;
            EXPECT_TRUE(window.active);
            EXPECT_FALSE(window.x11) << "a Wayland-native field";
        }
    }
    EXPECT_TRUE(listed);
}

// KWin has no virtual keyboard for clients: the portal's remote-desktop session types Ctrl+V
// into the active Wayland field, with no dialog for a program that is not sandboxed, and the
// text comes from data-control, which KWin serves.
TEST_F(KWinWaylandBackend, ThePortalsKeyboardPastesWhatDataControlPutOnTheClipboard)
{
    WaylandDesktopBackend::Options options;
    options.bus = kwin.bus();
    options.waylandSocket = kwin.waylandSocket();
    options.desktop = QStringLiteral("KDE");
    options.useXWayland = false;
    options.installCapture = false;
    options.portalTimeoutMs = 20000;
    WaylandDesktopBackend backend(options);
    ASSERT_TRUE(waitUntil([&] { return backend.probed(); }, 30000))
        << kwin.log().right(3000).toStdString();
    EXPECT_EQ(backend.probe().remoteDesktop.answer, PortalInterface::Answer::Offered);
    EXPECT_TRUE(backend.canSynthesizeKeys())
        << backend.facilityReason(DesktopFacility::Paste).toStdString();
    EXPECT_FALSE(backend.pasteLeftToUser());
    EXPECT_EQ(backend.facilityReason(DesktopFacility::Paste), QString());
    ClipboardControl *control = backend.clipboardControl();
    ASSERT_NE(control, nullptr) << backend.facilityReason(DesktopFacility::Clipboard).toStdString();

    const std::unique_ptr<TextFieldProcess> field = activeField();
    ASSERT_NE(field, nullptr);
    control->write(ClipboardControl::Selection::Clipboard,
        {{QStringLiteral("text/plain;charset=utf-8"), QByteArrayLiteral("through the portal")}});
    const std::optional<KeySendResult> sent
        = awaitTask(backend.sendKeyChord(KeyChord {XKB_KEY_v, ShortcutKeyTable::xControl}));
    ASSERT_TRUE(sent.has_value());
    EXPECT_TRUE(sent->sent) << sent->failure.toStdString();
    EXPECT_TRUE(field->waitForText(QStringLiteral("through the portal")))
        << field->text().toStdString();
    EXPECT_EQ(kwin.activeProcessId(), field->processId()) << "the field kept the focus";
    const QString shot = QStringLiteral(TAVRIN_SCREENSHOTS "/kwin-portal-paste.png");
    QDir().mkpath(QStringLiteral(TAVRIN_SCREENSHOTS));
    EXPECT_TRUE(kwin.screenshot(shot));
}

// With no portal to type, the text waits on the clipboard for the user's own Ctrl+V. KWin hands
// an XWayland owner's clipboard to Wayland clients only while an X11 window is active, so the
// text is put there through data-control, which the active Wayland field pastes.
TEST_F(KWinWaylandBackend, WithoutThePortalTheUsersCtrlVPastesWhatDataControlLeft)
{
    WaylandDesktopBackend::Options options = unreachableWayland(folder, QStringLiteral("KDE"));
    options.waylandSocket = kwin.waylandSocket();
    options.installCapture = false;
    WaylandDesktopBackend backend(options);
    ASSERT_TRUE(waitUntil([&] { return backend.probed(); }, 30000));
    EXPECT_FALSE(backend.canSynthesizeKeys());
    EXPECT_TRUE(backend.pasteLeftToUser());
    EXPECT_TRUE(backend.facilityReason(DesktopFacility::Paste)
                    .contains(QLatin1String("Press Ctrl+V to paste it.")));
    ClipboardControl *control = backend.clipboardControl();
    ASSERT_NE(control, nullptr) << backend.facilityReason(DesktopFacility::Clipboard).toStdString();

    const std::unique_ptr<TextFieldProcess> field = activeField();
    ASSERT_NE(field, nullptr);
    control->write(ClipboardControl::Selection::Clipboard,
        {{QStringLiteral("text/plain;charset=utf-8"), QByteArrayLiteral("left for the user")}});
    ASSERT_TRUE(kwin.pressKeys({QStringLiteral("ctrl+v")}));
    EXPECT_TRUE(field->waitForText(QStringLiteral("left for the user")))
        << field->text().toStdString();
}

// KWin's screenshot service, for a program its desktop entry lets in (the test program here): the
// picture is KWin's own composition, the one the harness reads, Wayland windows included.
TEST_F(KWinWaylandBackend, KWinsScreenshotServiceGivesTheComposedScreen)
{
    const std::unique_ptr<TextFieldProcess> field = activeField();
    ASSERT_NE(field, nullptr);
    field->setText(QStringLiteral("on the screen"));
    ASSERT_TRUE(field->waitForText(QStringLiteral("on the screen")));
    KWinScreenShot service(kwin.bus());
    service.start();
    ASSERT_TRUE(waitUntil([&] { return service.settled(); }));
    ASSERT_TRUE(service.isAvailable()) << service.unavailableReason().toStdString();
    std::optional<KWinScreenShot::Shot> shot;
    service.captureArea(QRect(0, 0, 1280, 800), 10000,
        [&](KWinScreenShot::Shot taken) { shot = std::move(taken); });
    ASSERT_TRUE(waitUntil([&] { return shot.has_value(); }));
    ASSERT_EQ(shot->error, QString());
    const QString path = QDir(folder.path()).filePath(QStringLiteral("harness.png"));
    ASSERT_TRUE(kwin.screenshot(path));
    const QImage expected = QImage(path).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shot->image.size(), expected.size());
    // The field's text cursor may blink between the two pictures.
    int differing = 0;
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            differing += shot->image.pixel(x, y) != expected.pixel(x, y);
        }
    }
    EXPECT_LT(differing, 40);
    // The field is in it: the light window on the black desktop.
    const QRgb centre = shot->image.pixel(640, 400);
    EXPECT_GT(qGray(centre), 200) << std::hex << centre;
}

// A program that no entry lets in is refused, and the capture reason says what to do.
TEST(KWinWaylandBackendRefusal, WithoutItsDesktopEntryScreenCaptureIsRefusedAndSaysWhy)
{
    KWinSession kwin;
    kwin.testProgramTakesScreenshots = false;
    QString failure;
    if (!kwin.start(&failure)) {
        TAVRIN_SKIP_OUTSIDE_SESSION() << failure.toStdString();
    }
    WaylandDesktopBackend::Options options;
    options.bus = kwin.bus();
    options.waylandSocket = kwin.waylandSocket();
    options.desktop = QStringLiteral("KDE");
    options.useXWayland = false;
    options.installCapture = false;
    options.portalTimeoutMs = 20000;
    WaylandDesktopBackend backend(options);
    ASSERT_TRUE(waitUntil([&] { return backend.probed(); }, 30000));
    EXPECT_FALSE(backend.canCaptureScreen());
    const QString capture = backend.facilityReason(DesktopFacility::Capture);
    EXPECT_TRUE(
        capture.startsWith(QLatin1String("Screen capture needs the desktop's permission: "
                                         "KWin lets only programs installed with a "
                                         "desktop entry that asks for it take screenshots")))
        << capture.toStdString();
    EXPECT_TRUE(capture.endsWith(QLatin1String("Install Tavrin from its package, whose desktop "
                                               "entry asks KWin for it, and start it again.")))
        << capture.toStdString();
    EXPECT_FALSE(kwin.screenshot(QDir::temp().filePath(QStringLiteral("refused.png"))));
}
