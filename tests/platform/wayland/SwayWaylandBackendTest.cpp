#include "platform/capture/ScreenCaptureSource.h"
#include "platform/desktop/ShortcutKeyTable.h"
#include "platform/wayland/WaylandDesktopBackend.h"
#include "tests/support/lib/AwaitTask.h"
#include "tests/support/lib/SessionFacility.h"
#include "tests/support/lib/SwaySession.h"
#include "tests/support/lib/TextFieldProcess.h"
#include "tests/support/lib/UnreachableWayland.h"
#include "tests/support/lib/WaitUntil.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <xkbcommon/xkbcommon-keysyms.h>

// The Wayland backend against a real wlroots compositor, sway 1.7 headless: its virtual keyboard
// types into a Wayland-native Qt field and its data-control reads and sets the clipboard that
// field sees. No portal answers, so only the compositor's protocols are at work.

namespace {

using Selection = ClipboardControl::Selection;

class SwayWaylandBackend : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString failure;
        if (!sway.start(&failure)) {
            TAVRIN_SKIP_OUTSIDE_SESSION() << failure.toStdString();
        }
        fieldEnvironment = sway.clientEnvironment();
        fieldEnvironment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        // Qt's Wayland platform keeps the clipboard's data past the end of the field's run.
        fieldEnvironment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        WaylandDesktopBackend::Options options = unreachableWayland(folder, QStringLiteral("sway"));
        options.waylandSocket = sway.waylandSocket();
        options.installCapture = true;
        backend = std::make_unique<WaylandDesktopBackend>(options);
        ASSERT_TRUE(waitUntil([&] { return backend->probed(); }, 10000));
    }
    void TearDown() override { backend.reset(); }

    // A Wayland-native field that sway has focused.
    std::unique_ptr<TextFieldProcess> focusedField()
    {
        auto field = std::make_unique<TextFieldProcess>(
            QStringLiteral(TAVRIN_TEXT_FIELD), QStringList {}, fieldEnvironment);
        if (!field->start()
            || !waitUntil([&] { return sway.focusedProcessId() == field->processId(); }, 10000)) {
            ADD_FAILURE() << "the field did not come up focused\n"
                          << sway.log().right(2000).toStdString();
            return nullptr;
        }
        return field;
    }

    SwaySession sway;
    QTemporaryDir folder;
    QProcessEnvironment fieldEnvironment;
    std::unique_ptr<WaylandDesktopBackend> backend;
};

} // namespace

TEST_F(SwayWaylandBackend, TheVirtualKeyboardPastesWhatDataControlPutOnTheClipboard)
{
    EXPECT_TRUE(backend->canSynthesizeKeys())
        << backend->facilityReason(DesktopFacility::Paste).toStdString();
    EXPECT_FALSE(backend->pasteLeftToUser());
    EXPECT_EQ(backend->facilityReason(DesktopFacility::Paste), QString());
    EXPECT_EQ(backend->facilityReason(DesktopFacility::Clipboard), QString());
    ClipboardControl *control = backend->clipboardControl();
    ASSERT_NE(control, nullptr);
    const std::unique_ptr<TextFieldProcess> field = focusedField();
    ASSERT_TRUE(field);

    // Twice: the one keyboard serves every paste, the first right after the field appeared.
    for (const QString &text : {QStringLiteral("typed by sway"), QStringLiteral(" — twice")}) {
        control->write(Selection::Clipboard,
            {{QStringLiteral("text/plain;charset=utf-8"), text.toUtf8()},
                {QStringLiteral("text/plain"), text.toUtf8()}});
        EXPECT_TRUE(control->holdsOwn(Selection::Clipboard));
        const QString before = field->text();
        const std::optional<KeySendResult> sent
            = awaitTask(backend->sendKeyChord({XKB_KEY_v, ShortcutKeyTable::xControl}));
        ASSERT_TRUE(sent.has_value());
        ASSERT_TRUE(sent->sent) << sent->failure.toStdString();
        EXPECT_TRUE(field->waitForText(before + text, 10000)) << field->text().toStdString();
    }
    EXPECT_EQ(sway.focusedProcessId(), field->processId());
}

TEST_F(SwayWaylandBackend, AnotherProgramsClipboardIsReadInEveryTypeAndTakesOverOurs)
{
    ClipboardControl *control = backend->clipboardControl();
    ASSERT_NE(control, nullptr);
    const std::unique_ptr<TextFieldProcess> field = focusedField();
    ASSERT_TRUE(field);
    control->write(Selection::Clipboard, {{QStringLiteral("text/plain"), "ours"}});
    ASSERT_TRUE(control->holdsOwn(Selection::Clipboard));

    QByteArray large(300 * 1024, '\0');
    for (qsizetype i = 0; i < large.size(); ++i) {
        large[i] = char(i * 7 % 251);
    }
    const TextFieldProcess::Formats copy {
        {QStringLiteral("text/plain"), QByteArrayLiteral("the user's own text")},
        {QStringLiteral("text/html"), QByteArrayLiteral("<p>the <b>user's</b> own text</p>")},
        {QStringLiteral("application/octet-stream"), large},
    };
    // A Wayland client copies with the serial of its last key: the user's Ctrl+C has one, a
    // field that was never typed into sets nothing. A key it has surely handled gives it one.
    const std::optional<KeySendResult> pressed = awaitTask(backend->sendKeyChord({XKB_KEY_a, 0}));
    ASSERT_TRUE(pressed && pressed->sent);
    ASSERT_TRUE(field->waitForText(QStringLiteral("a")));
    ASSERT_TRUE(field->setClipboard(copy));
    // The user's copy cancels ours: a restore must leave it alone.
    ASSERT_TRUE(waitUntil([&] { return !control->holdsOwn(Selection::Clipboard); }, 10000));
    ASSERT_TRUE(waitUntil(
        [&] { return control->offeredTypes(Selection::Clipboard).contains("text/html"); }, 10000));
    for (auto it = copy.constBegin(); it != copy.constEnd(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        const std::optional<std::optional<QByteArray>> bytes
            = awaitTask(control->read(Selection::Clipboard, it.key()));
        ASSERT_TRUE(bytes.has_value());
        ASSERT_TRUE(bytes->has_value());
        EXPECT_EQ(bytes->value(), it.value());
    }

    // What we write back is what the focused Wayland client reads.
    control->write(Selection::Clipboard, copy);
    const std::optional<TextFieldProcess::Formats> seen = field->dumpClipboard();
    ASSERT_TRUE(seen.has_value());
    for (auto it = copy.constBegin(); it != copy.constEnd(); ++it) {
        EXPECT_EQ(seen->value(it.key()), it.value()) << it.key().toStdString();
    }
}

TEST_F(SwayWaylandBackend, ScreencopyGivesThePictureThatGrimSees)
{
    EXPECT_TRUE(backend->canCaptureScreen());
    EXPECT_EQ(backend->facilityReason(DesktopFacility::Capture), QString());
    const std::unique_ptr<TextFieldProcess> field = focusedField();
    ASSERT_TRUE(field);
    field->setText(QStringLiteral("a picture of this"));
    ASSERT_TRUE(field->waitForText(QStringLiteral("a picture of this")));
    // The field tells its text before it draws it.
    waitUntil([] { return false; }, 300);

    // The app's screenshots take it as their source.
    ScreenCaptureSource &source = ScreenCaptureSource::shared();
    EXPECT_EQ(source.name(), QStringLiteral("wayland"));
    QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    std::optional<ScreenCaptureResult> result;
    source.captureAllScreens({screen}, [&](ScreenCaptureResult answer) { result = answer; });
    EXPECT_FALSE(result.has_value()) << "answers from the event loop";
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }, 10000));
    ASSERT_EQ(result->error, QString());
    ASSERT_EQ(result->images.size(), size_t(1));
    const QImage ours = result->images.front().image.convertToFormat(QImage::Format_RGB32);

    const QString grimPath = folder.filePath(QStringLiteral("grim.png"));
    ASSERT_TRUE(sway.screenshot(grimPath));
    const QImage grim = QImage(grimPath).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(ours.size(), grim.size());
    EXPECT_EQ(ours.size(), QSize(1280, 800)) << "the output's own pixels";
    // The field's blinking text cursor may differ between the two copies, nothing else.
    int differing = 0;
    for (int y = 0; y < grim.height(); ++y) {
        for (int x = 0; x < grim.width(); ++x) {
            differing += ours.pixel(x, y) != grim.pixel(x, y);
        }
    }
    EXPECT_LT(differing, 200);
    QDir().mkpath(QStringLiteral(TAVRIN_SCREENSHOTS));
    ours.save(QStringLiteral(TAVRIN_SCREENSHOTS "/sway-screencopy.png"));
    if (differing >= 200) {
        grim.save(QStringLiteral(TAVRIN_SCREENSHOTS "/sway-screencopy-grim.png"));
    }
    EXPECT_GT(grim.width() * grim.height(), 200 * 1000);
}
