#pragma once

#include "HaldenKit/Components/ConfirmationDialog.h"
#include "HaldenKit/Components/Dialog.h"
#include "app/screenshot/ScreenshotEditorHost.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

namespace HUI {
class Button;
class PortalContainerView;
} // namespace HUI
class AnnotationCanvasView;
class DragOverlayView;
class EditorFooter;
class EditorToolbar;
class ScreenshotEditorView;
class ScreenshotSession;

// The annotation editor: a frameless, rounded, resizable window sized from the capture. Its
// keys act through one application event filter, ahead of the focused widget, so Ctrl+Z and
// Ctrl+C reach the session even while a text editor has the keyboard.
//
// A closed editor is kept, hidden, for the next capture: its native window and its window
// buffer (some 30 MB for a 4K capture) outlive the session, and everything inside the window is
// built afresh for each session.
class ScreenshotEditorWindow
    : public QWidget
    , public ScreenshotEditorHost
{
    Q_OBJECT
public:
    explicit ScreenshotEditorWindow(ScreenshotSession &session);
    ~ScreenshotEditorWindow() override;

    // An editor for the session: the kept window when there is one that fits this desktop,
    // else a new one.
    static std::unique_ptr<ScreenshotEditorWindow> forSession(ScreenshotSession &session);
    // Takes a force-closed editor: it drops its session's views and is kept, hidden, for the
    // next session; an editor already kept makes this one go.
    static void keep(std::unique_ptr<ScreenshotEditorWindow> closed);
    // The window kept for the next session, or null.
    static ScreenshotEditorWindow *kept();

    void show() override;
    void forceClose() override;
    void showErrorMessage(const QString &message) override;
    void askToDiscard(std::function<void(bool discard)> answer) override;
    QWidget *widget() override { return this; }
    void finishTextEditing() override;

    // Without an image 1200 × 800; else the image plus room for the strips, at least
    // 1200 × 800 and at most the visible frame less 80 each way (the screen bound last).
    static QSize preferredContentSize(std::optional<QSizeF> image, const QSizeF &visibleFrame);

    ScreenshotEditorView *editorView() const { return root; }
    AnnotationCanvasView *canvas() const;
    EditorToolbar *toolbar() const;
    EditorFooter *footer() const;
    DragOverlayView *dragOverlay() const;
    HUI::Button *dragButton() const;
    bool isTranslucent() const { return translucent; }
    // The open "Discard screenshot?" question, or null.
    HUI::ConfirmationDialog *discardQuestion() const { return discarding; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Builds the views of the session inside the window.
    void attach(ScreenshotSession &owner);
    // Drops them (later: their key handlers may be on the stack) and everything they opened.
    void detach();
    // Sized from the capture and centred on the screen it came from.
    void fitToCapture();
    bool handleKey(QKeyEvent *event, QObject *receiver);
    bool handleKeyUnderQuestion(QKeyEvent *event, QObject *receiver);
    bool handleEdgePress(QMouseEvent *event, QWidget *receiver);
    bool ownsReceiver(QObject *watched) const;

    QPointer<ScreenshotSession> session;
    HUI::PortalContainerView *portal = nullptr;
    QPointer<HUI::ConfirmationDialog> discarding;
    QPointer<HUI::Dialog> errorMessage;
    ScreenshotEditorView *root = nullptr;
    qreal radius = 12;
    bool translucent = false;
    bool forceClosing = false;
    bool registered = false;
};
