/*
 * Checks how an editing session ends and which requests it turns down. A recording desktop stands
 * in for the real one, so a test can see whether the session handed the focus back to the
 * application that was in front. Each test installs it through DesktopScope, feeds the session a
 * small grey image to open the editor, then closes by question, directly or by copying. The
 * question is answered by real key and mouse events, so results that arrive through the event loop
 * are waited for.
 */
#include "app/screenshot/ScreenshotSession.h"
#include "HaldenKit/Components/Button.h"
#include "HaldenKit/Components/ConfirmationDialog.h"
#include "HaldenKit/Components/Text.h"
#include "app/screenshot/ScreenshotDesktop.h"
#include "app/screenshot/ScreenshotEditorHost.h"
#include "platform/core/Log.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {
// The app in front when the editor opened, and whether it was brought back.
class RecordingDesktop : public ScreenshotDesktop
{
public:
    // The same application is reported each time, with window 42, which the tests look for later.
    // The process id is this test's own, so it belongs to a running process.
    std::optional<ScreenshotApplication> frontmostApplication() override
    {
        return ScreenshotApplication {42, qint64(::getpid()), QStringLiteral("Text Editor")};
    }
    // The answer comes from the flag below, which lets a test pretend that the application has
    // quit.
    bool isTerminated(const ScreenshotApplication &) override { return terminated; }
    void activate(const ScreenshotApplication &application) override
    {
        // Nothing is really activated. The list shows both how often and for which application it
        // was asked.
        activated.push_back(application);
    }
    QString screenRecordingText() override { return {}; }
    void openScreenRecordingSettings() override { }

    bool terminated = false;
    std::vector<ScreenshotApplication> activated;
};

// Declare it before the sessions of a test: locals are destroyed in reverse order, so the desktop
// then outlives them.
struct DesktopScope
{
    // Members are constructed before this body runs, so the desktop registered here is complete.
    DesktopScope() { ScreenshotDesktop::setShared(&desktop); }
    // Runs before the member is destroyed, so no pointer to a dead desktop stays registered.
    ~DesktopScope() { ScreenshotDesktop::setShared(nullptr); }
    RecordingDesktop desktop;
};

QImage capture()
{
    QImage image(80, 60, QImage::Format_RGB32);
    image.fill(Qt::gray);
    return image;
}

// Answers the question asked inside the editor window: "Discard" by Return, "Cancel" by a click.
void answer(QWidget *window, const QString &buttonText)
{
    HUI::ConfirmationDialog *question = nullptr;
    // The question appears through the event loop, so it is polled for. A failed assertion leaves
    // only this helper; the calling test goes on.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        question = window->findChild<HUI::ConfirmationDialog *>(
            QStringLiteral("DiscardScreenshotAlert"));
        // Finding the object is not enough, as it may exist while its dialog is hidden.
        return question && question->dialog()->isVisible();
    }));
    HUI::Dialog *dialog = question->dialog();
    EXPECT_EQ(dialog->titleLabel()->text(), QStringLiteral("Discard screenshot?"));
    auto *message = dialog->body()->findChild<HUI::Text *>();
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), QStringLiteral("Are you sure you want to discard this screenshot?"));
    QStringList labels;
    for (HUI::Button *button : dialog->footerButtonWidgets()) {
        labels << button->label();
    }
    // The order counts as well: Cancel comes first, Discard second.
    EXPECT_EQ(labels, QStringList({QStringLiteral("Cancel"), QStringLiteral("Discard")}));
    if (buttonText == QLatin1String("Discard")) {
        // Typed at once, before the question has taken the keyboard.
        QTest::keyClick(window, Qt::Key_Return);
        return;
    }
    for (HUI::Button *button : dialog->footerButtonWidgets()) {
        if (button->label() == buttonText) {
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
    }
    // Reached only when no footer button carries the wanted label, since a click returns.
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
    // Fetched while the editor is open; answer() searches it for the question and sends it the
    // key.
    QWidget *window = session.editorWindow()->widget();

    // Asked even without annotations; Cancel keeps everything.
    BlurAnnotation blur;
    session.addAnnotation(blur);
    session.closeEditor();
    answer(window, QStringLiteral("Cancel"));
    // Anything the answer queued runs before this marker.
    bool marker = false;
    QMetaObject::invokeMethod(
        window, [&marker] { marker = true; }, Qt::QueuedConnection);
    // Without this wait the checks below could pass merely because a close was still queued.
    ASSERT_TRUE(QTest::qWaitFor([&marker] { return marker; }));
    EXPECT_NE(session.editorWindow(), nullptr);
    EXPECT_EQ(session.annotations().size(), 1u);
    EXPECT_EQ(session.undoCount(), 1);
    EXPECT_EQ(closes, 0);

    Log::Capture log;
    session.closeEditor();
    answer(window, QStringLiteral("Discard"));
    // Closing is waited for rather than expected at once, and exactly one onClose call must have
    // come from both rounds.
    ASSERT_TRUE(QTest::qWaitFor([&closes] { return closes == 1; }));
    EXPECT_EQ(session.editorWindow(), nullptr);
    ASSERT_EQ(scope.desktop.activated.size(), 1u);
    EXPECT_EQ(scope.desktop.activated.front().window, 42u);
    EXPECT_TRUE(log.contains(QStringLiteral("🔄 Restoring focus to previous app: Text Editor")));
    // The remembered application is dropped once the focus has gone back to it.
    EXPECT_FALSE(session.previousApp());
}

TEST(ScreenshotSessionClose, AQuitAppIsNotBroughtBackAndCopyNeverRestores)
{
    DesktopScope scope;
    scope.desktop.terminated = true;
    ScreenshotSession quitting;
    quitting.handleCapturedImage(capture());
    // Closes directly, without the question. The application counts as quit, so activate() must
    // not be called.
    quitting.closeEditorWindow(true);
    EXPECT_TRUE(scope.desktop.activated.empty());

    // Set back to running, so that the empty list after the copy is due to the copy and not to
    // this flag.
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
    // The refused start must leave no capture overlay beside the open editor.
    EXPECT_EQ(editing.captureOverlay(), nullptr);

    // Without an image no editor opens.
    ScreenshotSession empty;
    // Forgets earlier messages, so the one expected next has to come from showEditor().
    log.clear();
    empty.showEditor();
    EXPECT_TRUE(log.contains(QStringLiteral("⚠️ No captured image")));
    EXPECT_EQ(empty.editorWindow(), nullptr);
}
