#include "app/dictation/DeferredTextCapture.h"
#include "app/services/ShellNotifications.h"
#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"
#include "platform/desktop/NullDesktopBackend.h"
#include "tests/support/lib/AwaitTask.h"
#include "tests/support/lib/DesktopTools.h"
#include "tests/support/lib/SessionFacility.h"
#include "tests/support/lib/TextFieldProcess.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

const TextFieldProcess::Formats usersClipboard {
    {QStringLiteral("text/plain"), QByteArrayLiteral("the user's clipboard")},
    {QStringLiteral("text/html"), QByteArrayLiteral("<b>the user's</b>")}};

class DeferredTextCaptureTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!DesktopTools::hasX11Desktop()) {
            TAVRIN_SKIP_OUTSIDE_SESSION() << "needs the private desktop session (X11)";
        }
        NotificationCenter::shared().observe(ShellNotifications::omnibarRestoreAfterCapture,
            &context, [this](const Notification &) { ++restorePosts; });
    }

    // A text field in front with "alpha beta gamma" and "beta" selected.
    std::unique_ptr<TextFieldProcess> fieldWithSelection(
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment())
    {
        auto field = std::make_unique<TextFieldProcess>(
            QStringLiteral(TAVRIN_TEXT_FIELD), QStringList {}, environment);
        EXPECT_TRUE(field->start());
        EXPECT_TRUE(DesktopTools::activate(field->windowId()));
        field->setText(QStringLiteral("alpha beta gamma"));
        EXPECT_TRUE(field->select(6, 4));
        return field;
    }

    std::optional<QString> capture(int sources)
    {
        capturer.setSources(sources);
        capturer.storePreviousApp();
        const std::optional<std::optional<QString>> result = awaitTask(capturer.captureText());
        EXPECT_TRUE(result.has_value()) << "the capture did not finish";
        return result.value_or(std::nullopt);
    }

    QObject context;
    int restorePosts = 0;
    DeferredTextCapture capturer;
};

TEST_F(DeferredTextCaptureTest, ReadsTheSelectionOverTheAccessibilityBus)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_ACCESSIBILITY"), QStringLiteral("1"));
    auto field = fieldWithSelection(environment);
    Log::Capture log;
    std::optional<QString> text;
    // The field joins the bus shortly after it starts.
    waitUntil(
        [&] { return (text = capture(DeferredTextCapture::AccessibilitySource)).has_value(); },
        15000);
    EXPECT_EQ(text, QStringLiteral("beta"));
    EXPECT_TRUE(log.contains(QStringLiteral("✅ [DeferredTextCapture] AT-SPI success: 4 chars")));
    EXPECT_FALSE(log.contains(QStringLiteral("beta"))) << "selected text is never logged";
    EXPECT_EQ(restorePosts, 0) << "posted only after the clipboard fallback";
}

TEST_F(DeferredTextCaptureTest, ReadsPrimaryOwnedByTheApplicationInFront)
{
    auto field = fieldWithSelection();
    ASSERT_TRUE(field->claimPrimary());
    EXPECT_EQ(capture(DeferredTextCapture::PrimarySelectionSource), QStringLiteral("beta"));
    EXPECT_EQ(restorePosts, 0);
}

TEST_F(DeferredTextCaptureTest, IgnoresAStalePrimaryOfAnotherApplication)
{
    TextFieldProcess other(QStringLiteral(TAVRIN_TEXT_FIELD));
    ASSERT_TRUE(other.start());
    ASSERT_TRUE(other.setPrimary(QStringLiteral("selected long ago elsewhere")));
    auto field = fieldWithSelection();
    Log::Capture log;
    EXPECT_EQ(capture(DeferredTextCapture::PrimarySelectionSource), std::nullopt);
    EXPECT_TRUE(log.contains(QStringLiteral("PRIMARY selection is not owned by")));
}

TEST_F(DeferredTextCaptureTest, FallsBackToACopyAndRestoresTheClipboard)
{
    TextFieldProcess owner(QStringLiteral(TAVRIN_TEXT_FIELD));
    ASSERT_TRUE(owner.start());
    ASSERT_TRUE(owner.setClipboard(usersClipboard));
    auto field = fieldWithSelection();
    Log::Capture log;
    bool sawCapturing = false;
    QTimer probe;
    QObject::connect(
        &probe, &QTimer::timeout, [&] { sawCapturing = sawCapturing || capturer.isCapturing(); });
    probe.start(5);

    EXPECT_EQ(capture(DeferredTextCapture::SyntheticCopySource), QStringLiteral("beta"));
    EXPECT_TRUE(sawCapturing);
    EXPECT_FALSE(capturer.isCapturing());
    EXPECT_TRUE(log.contains(
        QStringLiteral("📋 [DeferredTextCapture] Sent Ctrl+C, waiting for clipboard...")));
    EXPECT_TRUE(
        log.contains(QStringLiteral("✅ [DeferredTextCapture] Clipboard capture success: 4 chars")));
    EXPECT_TRUE(waitUntil([&] { return restorePosts == 1; }, 2000));
    const std::optional<TextFieldProcess::Formats> dump = owner.dumpClipboard();
    ASSERT_TRUE(dump.has_value());
    EXPECT_EQ(dump->value(QStringLiteral("text/plain")),
        usersClipboard.value(QStringLiteral("text/plain")));
    EXPECT_EQ(dump->value(QStringLiteral("text/html")),
        usersClipboard.value(QStringLiteral("text/html")));
}

TEST_F(DeferredTextCaptureTest, ACopyOfNothingTimesOutAndStillRestores)
{
    TextFieldProcess owner(QStringLiteral(TAVRIN_TEXT_FIELD));
    ASSERT_TRUE(owner.start());
    ASSERT_TRUE(owner.setClipboard(usersClipboard));
    TextFieldProcess empty(QStringLiteral(TAVRIN_TEXT_FIELD));
    ASSERT_TRUE(empty.start());
    ASSERT_TRUE(DesktopTools::activate(empty.windowId()));
    Log::Capture log;

    EXPECT_EQ(capture(DeferredTextCapture::SyntheticCopySource), std::nullopt);
    EXPECT_TRUE(log.contains(QStringLiteral(
        "📋 [DeferredTextCapture] Timeout waiting for clipboard (changeCount still")));
    EXPECT_TRUE(
        log.contains(QStringLiteral("📭 [DeferredTextCapture] Clipboard capture got no text")));
    EXPECT_TRUE(waitUntil([&] { return restorePosts == 1; }, 2000));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("the user's clipboard"));
}

TEST_F(DeferredTextCaptureTest, OurOwnSelectionIsCapturedAtOnceAndKept)
{
    QLineEdit line;
    line.setText(QStringLiteral("our own words"));
    line.show();
    ASSERT_TRUE(DesktopTools::activate(quint32(line.winId())));
    line.setFocus();
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == &line; }, 5000));
    line.setSelection(4, 3);
    Log::Capture log;
    capturer.storePreviousApp();
    EXPECT_TRUE(log.contains(QStringLiteral(
        "📱 [DeferredTextCapture] Previous app is zundra - capturing text immediately")));
    EXPECT_TRUE(
        log.contains(QStringLiteral("✅ [DeferredTextCapture] Pre-captured 3 chars from zundra")));
    line.deselect();
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(awaitTask(capturer.captureText()).value_or(std::nullopt), QStringLiteral("own"));
    }
    EXPECT_EQ(
        log.count(QStringLiteral("✅ [DeferredTextCapture] Using pre-captured text: 3 chars")), 2);
}

// With our own window last in front (the omnibar itself, when no other application has a
// window) and nothing selected in it, the fallback activated that window and sent the copy keys
// into it: Qt then counted no window as active. Nothing of ours is read after the focused widget.
TEST_F(DeferredTextCaptureTest, OurOwnWindowWithNothingSelectedIsNeverSentTheCopyKeys)
{
    TextFieldProcess owner(QStringLiteral(TAVRIN_TEXT_FIELD));
    ASSERT_TRUE(owner.start());
    ASSERT_TRUE(owner.setClipboard(usersClipboard));
    QLineEdit line;
    line.setText(QStringLiteral("our own words"));
    line.show();
    ASSERT_TRUE(DesktopTools::activate(quint32(line.winId())));
    line.setFocus();
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == &line; }, 5000));
    Log::Capture log;

    EXPECT_EQ(capture(DeferredTextCapture::AllSources), std::nullopt);
    EXPECT_TRUE(log.contains(
        QStringLiteral("📭 [DeferredTextCapture] Previous app is zundra - no text selected in it")));
    EXPECT_FALSE(log.contains(QStringLiteral("Using clipboard method")));
    EXPECT_FALSE(log.contains(QStringLiteral("[AT-SPI DEBUG]"))) << "we never ask ourselves";
    EXPECT_EQ(restorePosts, 0);
    const std::optional<TextFieldProcess::Formats> dump = owner.dumpClipboard();
    ASSERT_TRUE(dump.has_value());
    EXPECT_EQ(
        dump->value(QStringLiteral("text/html")), usersClipboard.value(QStringLiteral("text/html")))
        << "the user's clipboard is as it was";
}

TEST_F(DeferredTextCaptureTest, NothingStoredMeansNoText)
{
    Log::Capture log;
    EXPECT_EQ(
        awaitTask(capturer.captureText()).value_or(QStringLiteral("unfinished")), std::nullopt);
    EXPECT_TRUE(
        log.contains(QStringLiteral("⚠️ [DeferredTextCapture] No previous app stored")));
}

TEST(DeferredTextCaptureWithoutX11, StoresNothingAndCapturesNothing)
{
    NullDesktopBackend wayland(QStringLiteral("Wayland session"));
    DeferredTextCapture capturer;
    capturer.setBackend(&wayland);
    Log::Capture log;
    capturer.storePreviousApp();
    EXPECT_FALSE(capturer.previousApp().has_value());
    EXPECT_EQ(
        awaitTask(capturer.captureText()).value_or(QStringLiteral("unfinished")), std::nullopt);
    EXPECT_EQ(log.lines(),
        (QStringList {QStringLiteral("⚠️ [DeferredTextCapture] No frontmost app to store"),
            QStringLiteral("⚠️ [DeferredTextCapture] No previous app stored")}));
}

} // namespace
