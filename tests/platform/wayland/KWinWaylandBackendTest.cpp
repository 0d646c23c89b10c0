#include "platform/wayland/WaylandDesktopBackend.h"
#include "tests/support/lib/KWinSession.h"
#include "tests/support/lib/SessionFacility.h"
#include "tests/support/lib/TextFieldProcess.h"
#include "tests/support/lib/WaitUntil.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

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
