#include "app/screenshot/ScreenshotSession.h"
#include "app/screenshot/ScreenshotDesktop.h"
#include "app/screenshot/ScreenshotEditorHost.h"
#include "platform/core/Log.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {
// The app in front when the editor opened, and whether it was brought back.
class RecordingDesktop : public ScreenshotDesktop
{
public:
    std::optional<ScreenshotApplication> frontmostApplication() override
    {
        return ScreenshotApplication {42, qint64(::getpid()), QStringLiteral("Text Editor")};
    }
    bool isTerminated(const ScreenshotApplication &) override { return terminated; }
    void activate(const ScreenshotApplication &application) override
    {
        activated.push_back(application);
    }
    QString screenRecordingText() override { return {}; }
    void openScreenRecordingSettings() override { }

    bool terminated = false;
    std::vector<ScreenshotApplication> activated;
};

struct DesktopScope
{
    DesktopScope() { ScreenshotDesktop::setShared(&desktop); }
    ~DesktopScope() { ScreenshotDesktop::setShared(nullptr); }
    RecordingDesktop desktop;
};

QImage capture()
{
    QImage image(80, 60, QImage::Format_RGB32);
    image.fill(Qt::gray);
    return image;
}

void answer(QWidget *window, const QString &buttonText)
{
    QMessageBox *box = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        box = window->findChild<QMessageBox *>(QStringLiteral("DiscardScreenshotAlert"));
        return box && box->isVisible();
    }));
    EXPECT_EQ(box->text(), QStringLiteral("Discard screenshot?"));
    EXPECT_EQ(box->informativeText(),
        QStringLiteral("Are you sure you want to discard this screenshot?"));
    EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("Discard"));
    for (QAbstractButton *button : box->buttons()) {
        if (button->text() == buttonText) {
            button->click();
            return;
        }
    }
    FAIL() << "no button " << qPrintable(buttonText);
}
} // namespace

TEST(ScreenshotSessionClose, DiscardAsksEveryTimeAndGivesTheFocusBack)
{
    DesktopScope scope;
    ScreenshotSession session;
    int closes = 0;
    session.onClose = [&closes] { ++closes; };
    session.handleCapturedImage(capture());
    ASSERT_NE(session.editorWindow(), nullptr);
    QWidget *window = session.editorWindow()->widget();

    // Asked even without annotations; Cancel keeps everything.
    BlurAnnotation blur;
    session.addAnnotation(blur);
    session.closeEditor();
    answer(window, QStringLiteral("Cancel"));
    // Anything the answer queued runs before this marker.
    bool marker = false;
    QMetaObject::invokeMethod(window, [&marker] { marker = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(QTest::qWaitFor([&marker] { return marker; }));
    EXPECT_NE(session.editorWindow(), nullptr);
    EXPECT_EQ(session.annotations().size(), 1u);
    EXPECT_EQ(session.undoCount(), 1);
    EXPECT_EQ(closes, 0);

    Log::Capture log;
    session.closeEditor();
    answer(window, QStringLiteral("Discard"));
    ASSERT_TRUE(QTest::qWaitFor([&closes] { return closes == 1; }));
    EXPECT_EQ(session.editorWindow(), nullptr);
    ASSERT_EQ(scope.desktop.activated.size(), 1u);
    EXPECT_EQ(scope.desktop.activated.front().window, 42u);
    EXPECT_TRUE(log.contains(QStringLiteral("🔄 Restoring focus to previous app: Text Editor")));
    EXPECT_FALSE(session.previousApp());
}

TEST(ScreenshotSessionClose, AQuitAppIsNotBroughtBackAndCopyNeverRestores)
{
    DesktopScope scope;
    scope.desktop.terminated = true;
    ScreenshotSession quitting;
    quitting.handleCapturedImage(capture());
    quitting.closeEditorWindow(true);
    EXPECT_TRUE(scope.desktop.activated.empty());

    scope.desktop.terminated = false;
    ScreenshotSession copied;
    copied.handleCapturedImage(capture());
    ASSERT_TRUE(copied.copyToClipboard());
    EXPECT_TRUE(scope.desktop.activated.empty()) << "a copy closes without restoring focus";

    // Starting again while an editor is open only logs.
    Log::Capture log;
    ScreenshotSession editing;
    editing.handleCapturedImage(capture());
    editing.startCapture();
    EXPECT_TRUE(
        log.contains(QStringLiteral("⚠️ Screenshot already in progress, ignoring hotkey")));
    EXPECT_EQ(editing.captureOverlay(), nullptr);

    // Without an image no editor opens.
    ScreenshotSession empty;
    log.clear();
    empty.showEditor();
    EXPECT_TRUE(log.contains(QStringLiteral("⚠️ No captured image")));
    EXPECT_EQ(empty.editorWindow(), nullptr);
}
