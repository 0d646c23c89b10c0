#include "app/screenshot/ScreenshotEditorWindow.h"

#include "HaldenKit/Components/Dialog.h"
#include "HaldenKit/Components/PortalContainerView.h"
#include "HaldenKit/Components/SelectV2.h"
#include "HaldenKit/Components/Text.h"
#include "HaldenKit/Theme/Theme.h"
#include "HaldenKit/Theme/ThemeEnvironment.h"
#include "app/screenshot/AnnotationCanvasView.h"
#include "app/screenshot/AnnotationTextView.h"
#include "app/screenshot/DiscardAlert.h"
#include "app/screenshot/EditorFooter.h"
#include "app/screenshot/EditorToolbar.h"
#include "app/screenshot/ScreenshotEditorKeys.h"
#include "app/screenshot/ScreenshotEditorView.h"
#include "app/screenshot/ScreenshotSession.h"
#include "app/services/ActivationPolicyManager.h"
#include "app/services/ThemeManager.h"
#include "app/widgets/ThemedView.h"
#include "platform/core/Log.h"
#include "platform/session/QtPlatformChoice.h"
#include "platform/x11/PanelWindowHints.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

namespace {
constexpr int edgeZone = 6;

// A window's translucency is fixed when its native window is made.
bool wantsTranslucency()
{
    return !PanelWindowHints::isX11() || PanelWindowHints::compositorRunning();
}

QPointer<ScreenshotEditorWindow> &keptWindow()
{
    static QPointer<ScreenshotEditorWindow> window;
    return window;
}

QRect visibleFrameForEditor(QScreen *captured)
{
    // Where the region was dragged out. Asking the X server where the pointer is would wait
    // behind the redrawing of the screens the overlays leave.
    if (captured) {
        return captured->availableGeometry();
    }
    if (QScreen *screen = QGuiApplication::screenAt(QCursor::pos())) {
        return screen->availableGeometry();
    }
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        return screen->availableGeometry();
    }
    return {0, 0, 1920, 1080};
}
} // namespace

QSize ScreenshotEditorWindow::preferredContentSize(
    std::optional<QSizeF> image, const QSizeF &visible)
{
    if (!image) {
        return {1200, 800};
    }
    const qreal w = std::min(visible.width() - 80, std::max(image->width() + 40, 1200.0));
    const qreal h = std::min(visible.height() - 80, std::max(image->height() + 50 + 40, 800.0));
    return QSizeF(w, h).toSize();
}

ScreenshotEditorWindow::ScreenshotEditorWindow(ScreenshotSession &owner)
    : QWidget(nullptr,
        // A tiling compositor (sway) gives a normal XWayland window a share of the screen; a
        // dialog keeps its own size and place there.
        (QtPlatformChoice::windowsOnXWayland() ? Qt::Dialog : Qt::Window) | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("ScreenshotEditorWindow"));
    setWindowTitle(QStringLiteral("Screenshot"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // With a compositor the corners are see-through; without one the window is cut to shape.
    translucent = wantsTranslucency();
    if (translucent) {
        setAttribute(Qt::WA_TranslucentBackground);
    }
    attach(owner);
}

ScreenshotEditorWindow::~ScreenshotEditorWindow()
{
    qApp->removeEventFilter(this);
    if (registered) {
        ActivationPolicyManager::shared().unregisterRegularWindow(this);
    }
}

std::unique_ptr<ScreenshotEditorWindow> ScreenshotEditorWindow::forSession(ScreenshotSession &owner)
{
    QPointer<ScreenshotEditorWindow> &spare = keptWindow();
    if (spare && spare->translucent == wantsTranslucency()) {
        std::unique_ptr<ScreenshotEditorWindow> window(spare.data());
        spare = nullptr;
        window->attach(owner);
        return window;
    }
    if (spare) {
        // Made for the other compositor state: it would be kept instead of the new one and
        // never fit again.
        spare->deleteLater();
        spare = nullptr;
    }
    return std::make_unique<ScreenshotEditorWindow>(owner);
}

void ScreenshotEditorWindow::keep(std::unique_ptr<ScreenshotEditorWindow> closed)
{
    closed->detach();
    QPointer<ScreenshotEditorWindow> &spare = keptWindow();
    if (spare) {
        closed.release()->deleteLater();
        return;
    }
    spare = closed.release();
}

ScreenshotEditorWindow *ScreenshotEditorWindow::kept()
{
    return keptWindow();
}

void ScreenshotEditorWindow::attach(ScreenshotSession &owner)
{
    session = &owner;
    forceClosing = false;
    // Nothing of an earlier session's window carries over: not its place, size or state.
    setWindowState(Qt::WindowNoState);
    root = new ScreenshotEditorView(owner);
    portal = new HUI::PortalContainerView(root);
    // The app's theme, as every window: without it the editor kept the library's light one.
    layout()->addWidget(new ThemedView(ThemeManager::shared(), portal, this));
    radius = HUI::themeFor(root).size().borderRadius.large;
    fitToCapture();
    setMinimumSize(toolbar()->sizeHint().width(), 240);
    qApp->installEventFilter(this);
}

void ScreenshotEditorWindow::detach()
{
    qApp->removeEventFilter(this);
    session = nullptr;
    discarding = nullptr;
    errorMessage = nullptr;
    root = nullptr;
    portal = nullptr;
    for (QObject *child : children()) {
        if (child == layout()) {
            continue;
        }
        if (auto *widget = qobject_cast<QWidget *>(child)) {
            widget->hide();
            layout()->removeWidget(widget);
        }
        child->deleteLater();
    }
}

AnnotationCanvasView *ScreenshotEditorWindow::canvas() const
{
    return root->canvas();
}

EditorToolbar *ScreenshotEditorWindow::toolbar() const
{
    return root->toolbar();
}

EditorFooter *ScreenshotEditorWindow::footer() const
{
    return root->footer();
}

DragOverlayView *ScreenshotEditorWindow::dragOverlay() const
{
    return footer()->dragOverlay();
}

HUI::Button *ScreenshotEditorWindow::dragButton() const
{
    return footer()->dragButton();
}

void ScreenshotEditorWindow::fitToCapture()
{
    const QRect frame = visibleFrameForEditor(session ? session->capturedScreen() : nullptr);
    const bool captured = session && !session->capturedImage().isNull();
    const QSize size = preferredContentSize(
        captured ? std::optional(session->capturedImageSize()) : std::nullopt, frame.size());
    resize(size);
    move(frame.center() - QPoint(size.width() / 2, size.height() / 2));
}

void ScreenshotEditorWindow::show()
{
    fitToCapture();
    ActivationPolicyManager::shared().registerRegularWindow(this);
    registered = true;
    // X11 has no activation policy to wait for: shown, raised and focused in one turn.
    QWidget::show();
    // A window mapped again is placed by the window manager, which need not keep the place it
    // was given while unmapped.
    windowHandle()->setGeometry(geometry());
    raise();
    activateWindow();
    canvas()->setFocus(Qt::ActiveWindowFocusReason);
}

void ScreenshotEditorWindow::forceClose()
{
    if (registered) {
        ActivationPolicyManager::shared().unregisterRegularWindow(this);
        registered = false;
    }
    forceClosing = true;
    // Hidden rather than closed: closing a window destroys its native window, which the next
    // session's editor shows again.
    hide();
}

void ScreenshotEditorWindow::finishTextEditing()
{
    canvas()->finishTextEditing();
}

void ScreenshotEditorWindow::showErrorMessage(const QString &message)
{
    HUI::Binding<bool> shown(false);
    auto *text = new HUI::Text(message);
    text->multiline();
    auto *dialog = new HUI::Dialog(shown, QStringLiteral("Screenshot"), text, this);
    dialog->setObjectName(QStringLiteral("ScreenshotErrorMessage"));
    dialog->role(QStringLiteral("alertdialog"))
        .width(HUI::DialogWidth::medium)
        .footerButtons({{QStringLiteral("OK"), HUI::ButtonVariant::primary,
            [dialog] { dialog->closeDialog(HUI::DialogCloseGesture::closeButton); }}})
        .onClose([this, dialog](HUI::DialogCloseGesture) {
            errorMessage = nullptr;
            dialog->deleteLater();
        });
    errorMessage = dialog;
    shown.set(true);
}

void ScreenshotEditorWindow::askToDiscard(std::function<void(bool discard)> answer)
{
    // A second close request while the question is up waits for the same answer.
    if (discarding) {
        return;
    }
    Log::line(QStringLiteral("❓ Asking whether to discard the screenshot"));
    discarding = DiscardAlert::ask(this, [this, answer = std::move(answer)](bool discard) {
        discarding = nullptr;
        answer(discard);
    });
}

void ScreenshotEditorWindow::closeEvent(QCloseEvent *event)
{
    if (forceClosing) {
        event->accept();
        return;
    }
    // The desktop's close request asks first, like Escape.
    event->ignore();
    if (session) {
        session->closeEditor();
    }
}

void ScreenshotEditorWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (!translucent) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), radius, radius);
        setMask(QRegion(path.toFillPolygon().toPolygon()));
    }
}

bool ScreenshotEditorWindow::ownsReceiver(QObject *watched) const
{
    auto *widget = qobject_cast<QWidget *>(watched);
    return widget && widget->window() == this;
}

bool ScreenshotEditorWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && ownsReceiver(watched)) {
        return handleKey(static_cast<QKeyEvent *>(event), watched);
    }
    if (event->type() == QEvent::MouseButtonPress && ownsReceiver(watched)) {
        return handleEdgePress(static_cast<QMouseEvent *>(event), static_cast<QWidget *>(watched));
    }
    return false;
}

bool ScreenshotEditorWindow::handleKey(QKeyEvent *event, QObject *receiver)
{
    if (!session) {
        return false;
    }
    if (discarding || errorMessage) {
        return handleKeyUnderQuestion(event, receiver);
    }
    using namespace ScreenshotEditorKeys;
    if (event->key() == Qt::Key_Escape) {
        // An open picker menu takes Escape for itself.
        for (const HUI::SelectV2Core *select : findChildren<HUI::SelectV2Core *>()) {
            if (select->isOpen()) {
                return false;
            }
        }
    }
    Press press;
    press.key = event->key();
    press.scanCode = event->nativeScanCode();
    press.modifiers = event->modifiers();
    press.nativeModifiers = event->nativeModifiers();
    press.editingText = qobject_cast<AnnotationTextView *>(QApplication::focusWidget()) != nullptr;
    const Result result = classify(press);
    switch (result.action) {
    case Action::none:
        return false;
    case Action::redo:
        session->redo();
        break;
    case Action::undo:
        session->undo();
        break;
    case Action::close:
        session->closeEditor();
        break;
    case Action::copy:
        session->copyToClipboard();
        break;
    case Action::removeSelected:
        session->removeSelectedAnnotation();
        break;
    case Action::chooseTool:
        session->setCurrentTool(*result.tool);
        break;
    case Action::cycleColorForward:
        session->cycleColorForward();
        break;
    case Action::cycleColorBackward:
        session->cycleColorBackward();
        break;
    case Action::cycleStrokeWidthForward:
        session->cycleStrokeWidthForward();
        break;
    case Action::cycleStrokeWidthBackward:
        session->cycleStrokeWidthBackward();
        break;
    }
    return true;
}

bool ScreenshotEditorWindow::handleKeyUnderQuestion(QKeyEvent *event, QObject *receiver)
{
    QWidget *question = discarding ? discarding->dialog() : errorMessage.data();
    auto *widget = qobject_cast<QWidget *>(receiver);
    if (question && widget && (widget == question || question->isAncestorOf(widget))) {
        return false;
    }
    // The question takes the keyboard on the turn after it opens: a Return or Escape typed
    // right after the close request still answers it, and nothing reaches the editor behind.
    const bool confirm = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (discarding && (confirm || event->key() == Qt::Key_Escape)) {
        discarding->closeWithGesture(confirm
                ? HUI::ConfirmationDialog::ConfirmationCloseGesture::confirm
                : HUI::ConfirmationDialog::ConfirmationCloseGesture::escape);
    } else if (errorMessage && (confirm || event->key() == Qt::Key_Escape)) {
        errorMessage->closeDialog(HUI::DialogCloseGesture::escape);
    }
    return true;
}

bool ScreenshotEditorWindow::handleEdgePress(QMouseEvent *event, QWidget *receiver)
{
    if (event->button() != Qt::LeftButton || isMaximized() || !windowHandle()) {
        return false;
    }
    const QPointF p = receiver->mapTo(this, event->position());
    Qt::Edges edges;
    if (p.x() < edgeZone) {
        edges |= Qt::LeftEdge;
    } else if (p.x() >= width() - edgeZone) {
        edges |= Qt::RightEdge;
    }
    if (p.y() < edgeZone) {
        edges |= Qt::TopEdge;
    } else if (p.y() >= height() - edgeZone) {
        edges |= Qt::BottomEdge;
    }
    return edges && windowHandle()->startSystemResize(edges);
}
