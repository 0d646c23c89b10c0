#include "EditorRepaint.h"

#include "BenchScene.h"

#include "bench/support/DamageProbe.h"
#include "bench/support/XTestInput.h"

#include "app/screenshot/AnnotationCanvasView.h"
#include "app/screenshot/ScreenshotEditorWindow.h"
#include "app/screenshot/ScreenshotSession.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <xcb/xtest.h>

namespace {
// Button press and release through XTest on the probe-independent connection of the app.
void button(bool down)
{
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_test_fake_input(x11->connection(), down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, 1,
        XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(x11->connection());
}

// Turns the event loop until the probe saw damage after its mark; false on timeout.
bool pumpUntilDamage(const bench::DamageProbe &probe, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!probe.damageAfterMark()) {
        if (timer.elapsed() > timeoutMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}
} // namespace

EditorRepaint EditorRepaintProbe::measureOurs(int moves)
{
    EditorRepaint result;
    ScreenshotSession session;
    session.handleCapturedImage(BenchScene::capture(3600, 2000));
    auto *editor = session.editorWindow()
        ? qobject_cast<ScreenshotEditorWindow *>(session.editorWindow()->widget())
        : nullptr;
    if (!editor || !QTest::qWaitForWindowExposed(editor, 10000)) {
        result.failure = QStringLiteral("the editor did not show");
        return result;
    }
    session.setAnnotations(BenchScene::annotations(200, session.capturedImageSize(), 20));
    session.setCurrentTool(AnnotationTool::arrow);
    QTest::qWait(500);

    bench::DamageProbe probe;
    bench::XTestInput input;
    if (!probe.ok() || !input.ok() || !probe.watchWindow(xcb_window_t(editor->winId()))) {
        result.failure = QStringLiteral("no DAMAGE or XTest");
        return result;
    }
    AnnotationCanvasView *canvas = editor->canvas();
    const QPoint start = canvas->mapToGlobal(canvas->rect().center()) - QPoint(300, 200);
    input.moveTo(start.x(), start.y());
    button(true);
    QTest::qWait(200);
    for (int i = 1; i <= moves; ++i) {
        const auto sent = input.moveTo(start.x() + 3 * i, start.y() + 2 * i);
        probe.mark(sent);
        if (!pumpUntilDamage(probe, 2000)) {
            result.failure = QStringLiteral("no repaint after move %1").arg(i);
            break;
        }
        result.moveMs.push_back(
            std::chrono::duration<double, std::milli>(*probe.damageAfterMark() - sent).count());
    }
    button(false);
    QTest::qWait(100);
    editor->forceClose();
    result.ok = result.failure.isEmpty();
    return result;
}
