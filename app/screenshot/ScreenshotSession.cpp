/*
 * Drives one capture from the selection overlay to the closed editor and holds the state the
 * editor shows. startCapture() shows the overlay, and the editor is built, but not shown, while
 * the user selects. The overlay's completion enters handleCapturedImage(), which resets
 * annotations and history, shows the editor and only then releases the overlay.
 * closeEditorWindow() disposes of the editor, may give the focus back and reports the end. The
 * setters emit their signal even when the value is unchanged.
 */
#include "app/screenshot/ScreenshotSession.h"

#include "app/screenshot/AnnotationCommand.h"
#include "app/screenshot/DiscardAlert.h"
#include "app/screenshot/ScreenshotCaptureOverlay.h"
#include "app/screenshot/ScreenshotEditorHost.h"
#include "app/screenshot/ScreenshotEditorWindow.h"
#include "app/screenshot/ScreenshotPalette.h"
#include "app/screenshot/SelectionOverlayView.h"
#include "platform/capture/ScreenCaptureSource.h"
#include "platform/core/Log.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>

namespace {
// One factory shared by all sessions; while it is empty, makeEditor() falls back to
// ScreenshotEditorWindow.
ScreenshotSession::EditorFactory &editorFactory()
{
    static ScreenshotSession::EditorFactory factory;
    return factory;
}

// How long after the editor's first frame the closed overlays are freed.
constexpr int overlayFreeDelayMs = 500;

// Runs an action on the turn after a window's first paint, once that frame has been flushed;
// never when the context has gone first.
class AfterFirstPaint : public QObject
{
public:
    // The context becomes the parent, so destroying it also removes this filter and the action it
    // still holds.
    AfterFirstPaint(QWidget *window, QObject *context, std::function<void()> action)
        : QObject(context), action(std::move(action))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && action) {
            watched->removeEventFilter(this);
            // Bound to the context, not to this object, which is about to be deleted. The zero
            // timer fires only after the paint handler has returned to the event loop.
            QTimer::singleShot(0, parent(), std::move(action));
            // A moved-from function has no guaranteed state; clearing it makes sure that another
            // paint cannot run the action again.
            action = nullptr;
            deleteLater();
        }
        // The event is only observed; returning true would keep the window from painting.
        return false;
    }

private:
    std::function<void()> action;
};

// Closes the host, then parts with it by kind: a ScreenshotEditorWindow is handed to keep(),
// another host with a widget is released and the widget deleted later, and a host without a widget
// is freed on return.
void disposeEditor(std::unique_ptr<ScreenshotEditorHost> closing)
{
    closing->forceClose();
    if (auto *window = dynamic_cast<ScreenshotEditorWindow *>(closing.get())) {
        // Ownership passes to the typed pointer below; without the release both pointers would
        // free the window.
        closing.release();
        ScreenshotEditorWindow::keep(std::unique_ptr<ScreenshotEditorWindow>(window));
        return;
    }
    if (QWidget *widget = closing->widget()) {
        // Key handlers of the window may still be on the stack.
        widget->deleteLater();
        closing.release();
    }
}

QString threadDescription()
{
    QThread *thread = QThread::currentThread();
    const QString name
        = thread->objectName().isEmpty() ? QStringLiteral("main") : thread->objectName();
    // The number is 1 on the application's own thread and 2 on any other.
    return QStringLiteral("<QThread: %1>{number = %2, name = %3}")
        .arg(QString::number(quintptr(thread), 16))
        .arg(thread == QCoreApplication::instance()->thread() ? 1 : 2)
        .arg(name);
}
} // namespace

// The palette must not be empty, since front() needs an entry. The default width of 3 is in the
// width list, so the first step forward from it gives 4.
ScreenshotSession::ScreenshotSession(QObject *parent)
    : QObject(parent)
    , color(ScreenshotPalette::availableColors().front())
    , colors(ScreenshotPalette::availableColors())
    , widths(ScreenshotPalette::availableStrokeWidths())
{
}

ScreenshotSession::~ScreenshotSession()
{
    // The windows are closed here directly, without closeEditorWindow(), so the destructor itself
    // neither emits editorClosed() nor runs onClose.
    discardPreparedEditor();
    if (overlay) {
        overlay->close();
    }
    if (editor) {
        editor->forceClose();
    }
}

void ScreenshotSession::setEditorFactory(EditorFactory factory)
{
    editorFactory() = std::move(factory);
}

QSizeF ScreenshotSession::capturedImageSize() const
{
    // Without a capture the size is invalid (-1 by -1), not 0 by 0.
    return image.isNull() ? QSizeF() : image.deviceIndependentSize();
}

// --- published state ---------------------------------------------------------------------------

void ScreenshotSession::setSelectedAnnotationId(std::optional<QUuid> id)
{
    // The id is not checked against the list; when it names no annotation there,
    // selectedAnnotation() gives null.
    selectedId = id;
    emit selectedAnnotationIdChanged();
}

void ScreenshotSession::setCurrentTool(AnnotationTool value)
{
    tool = value;
    emit currentToolChanged();
}

void ScreenshotSession::setCurrentColor(const QColor &value)
{
    color = value;
    emit currentColorChanged();
}

void ScreenshotSession::setCurrentStrokeWidth(qreal value)
{
    strokeWidth = value;
    emit currentStrokeWidthChanged();
}

void ScreenshotSession::setMarkerCounter(int value)
{
    counter = value;
    emit markerCounterChanged();
}

void ScreenshotSession::setZoomLevel(qreal value)
{
    zoom = value;
    emit zoomLevelChanged();
}

void ScreenshotSession::setAnnotations(std::vector<Annotation> annotations)
{
    // Replaces the whole list, so pointers from selectedAnnotation() are no longer valid. The
    // selected id and the history stay as they were.
    list = std::move(annotations);
    emit annotationsChanged();
}

bool ScreenshotSession::updateAnnotation(
    const QUuid &id, const std::function<void(Annotation &)> &change)
{
    for (Annotation &annotation : list) {
        if (annotation.id() == id) {
            // The change works on the entry in place and must not add or remove annotations
            // itself. The signal follows it, so listeners see the new value; an unknown id emits
            // nothing.
            change(annotation);
            emit annotationsChanged();
            return true;
        }
    }
    return false;
}

// --- life of the session -----------------------------------------------------------------------

void ScreenshotSession::startCapture()
{
    // Covers the whole life of a capture: selecting, an overlay not yet released, and an open
    // editor.
    if (capturing || overlay || editor) {
        Log::line(QStringLiteral("⚠️ Screenshot already in progress, ignoring hotkey"));
        return;
    }
    capturing = true;
    emit isCapturingChanged();
    overlay = std::make_unique<ScreenshotCaptureOverlay>(
        captureSource ? *captureSource : ScreenCaptureSource::shared());
    QPointer<ScreenshotSession> self(this);
    // A completion that runs before show() returns releases the overlay, which is why the pointer
    // is tested again below. The guarded pointer covers a completion that outlives the session.
    overlay->show([self](const QImage &result) {
        if (self) {
            self->handleCapturedImage(result);
        }
    });
    // While the user selects, the editor is built, so that the mouse-up only sizes and shows
    // it. Not before the overlay has drawn, which comes first.
    if (overlay && !overlay->windows().empty()) {
        new AfterFirstPaint(overlay->windows().front(), this, [self] {
            if (self) {
                self->prepareEditor();
            }
        });
    }
}

std::unique_ptr<ScreenshotEditorHost> ScreenshotSession::makeEditor()
{
    std::unique_ptr<ScreenshotEditorHost> made;
    if (editorFactory()) {
        made = editorFactory()(*this);
    }
    // Also reached when an installed factory returns null, so the caller gets an editor either
    // way.
    if (!made) {
        made = ScreenshotEditorWindow::forSession(*this);
    }
    return made;
}

void ScreenshotSession::discardPreparedEditor()
{
    if (!preparedEditor) {
        return;
    }
    // The application was noted for this editor, which never took the focus, so there is nothing
    // to give back.
    previous.reset();
    disposeEditor(std::move(preparedEditor));
}

void ScreenshotSession::prepareEditor()
{
    // This runs a turn after the overlay's first paint. By then the capture may have ended or the
    // editor been opened, and a second one would be left over.
    if (!capturing || !overlay || editor || preparedEditor) {
        return;
    }
    // The overlays never take the focus, so the application the user works in is frontmost
    // now as it is when the editor opens; the X server is busiest then, redrawing the screen
    // the overlays leave.
    previous = ScreenshotDesktop::shared().frontmostApplication();
    preparedEditor = makeEditor();
}

void ScreenshotSession::releaseOverlay()
{
    // The overlay may be the caller (its completion runs this): let it return first.
    if (!overlay) {
        return;
    }
    overlay->close();
    // Empties the member at once, so the session counts the overlay as gone while the object
    // itself lives until its deferred deletion.
    ScreenshotCaptureOverlay *closing = overlay.release();
    // Freeing the screens' pictures and the overlays' buffers takes tens of milliseconds of the
    // X server's time, most of it returning their memory. Just after the editor's first frame
    // the server is still taking that frame in and the compositor showing it, so the freeing
    // waits a moment longer.
    QWidget *window = editor ? editor->widget() : nullptr;
    // With a visible editor the overlay is freed 500 ms after the turn that follows the editor's
    // first paint; without one, when control returns to the event loop.
    if (window && window->isVisible()) {
        new AfterFirstPaint(window, closing, [closing] {
            QTimer::singleShot(overlayFreeDelayMs, closing, [closing] { closing->deleteLater(); });
        });
        // If the editor window goes before it has painted, the filter never fires and this frees
        // the overlay instead. Asking twice for the deletion does no harm.
        connect(window, &QObject::destroyed, closing, &QObject::deleteLater);
    } else {
        closing->deleteLater();
    }
}

void ScreenshotSession::handleCapturedImage(const QImage &result)
{
    Log::line(QStringLiteral("🎯 handleCapturedImage called on thread: ") + threadDescription());
    capturing = false;
    emit isCapturingChanged();
    if (result.isNull()) {
        Log::line(QStringLiteral("⚠️ No image received"));
        discardPreparedEditor();
        // Read before releaseOverlay(), which empties the pointer.
        const bool denied = overlay && overlay->captureDenied();
        releaseOverlay();
        if (denied && onCaptureDenied) {
            // The callback must not delete the session directly, because the signal below is still
            // emitted on it.
            onCaptureDenied();
        }
        emit captureEndedWithoutImage();
        return;
    }
    const QSizeF size = result.deviceIndependentSize();
    Log::line(QStringLiteral("✅ Image received: (%1, %2)")
                  .arg(QString::number(size.width()), QString::number(size.height())));
    image = result;
    captureScreen = overlay ? overlay->selectedScreen() : nullptr;
    // All fields are reset before the first signal, so no listener sees the new image with old
    // annotations. Colour, stroke width, marker counter and zoom are carried over.
    list.clear();
    selectedId.reset();
    tool = AnnotationTool::arrow;
    undoStack.clear();
    redoStack.clear();
    emit capturedImageChanged();
    emit annotationsChanged();
    emit selectedAnnotationIdChanged();
    emit currentToolChanged();
    emit historyChanged();

    Log::line(QStringLiteral("🪟 About to show editor window"));
    Log::line(QStringLiteral("📱 Showing editor BEFORE closing overlay (to stay on current space)"));
    // Must also precede releaseOverlay() because that looks at the editor's window to decide when
    // the overlay is freed.
    showEditor();
    Log::line(QStringLiteral("✅ Editor shown"));
    Log::line(QStringLiteral("🧹 Cleaning up overlay AFTER showing editor"));
    releaseOverlay();
}

void ScreenshotSession::showEditor()
{
    if (image.isNull()) {
        Log::line(QStringLiteral("⚠️ No captured image"));
        return;
    }
    // A prepared editor comes with the application noted when it was built. If the capture arrived
    // before preparation, both are done now, and the application is noted first, before the new
    // window can become frontmost.
    if (preparedEditor) {
        editor = std::move(preparedEditor);
    } else {
        previous = ScreenshotDesktop::shared().frontmostApplication();
        editor = makeEditor();
    }
    editor->show();
}

void ScreenshotSession::closeEditor()
{
    QPointer<ScreenshotSession> self(this);
    // The answer may arrive after the session has gone, hence the guarded pointer. A refusal
    // changes nothing; a discard closes the editor and gives the focus back.
    auto answer = [self](bool discard) {
        if (self && discard) {
            self->closeEditorWindow(true);
        }
    };
    if (editor) {
        // Typed text is kept in the session whatever the answer.
        editor->finishTextEditing();
        editor->askToDiscard(answer);
        return;
    }
    // No window to ask in: an application-modal one of its own, answered asynchronously.
    DiscardAlert::ask(nullptr, answer);
}

void ScreenshotSession::closeEditorWindow(bool restoreFocus)
{
    Log::line(QStringLiteral("🔵 Closing editor window..."));
    if (editor) {
        Log::line(QStringLiteral("🔵 forceClose() - actually closing window"));
        // The move empties the member before the window is closed, so code called back during the
        // closing finds no editor and cannot dispose of it twice.
        disposeEditor(std::move(editor));
    }
    if (restoreFocus && previous && !ScreenshotDesktop::shared().isTerminated(*previous)) {
        const QString name = previous->localizedName.isEmpty() ? QStringLiteral("Unknown")
                                                               : previous->localizedName;
        Log::line(QStringLiteral("🔄 Restoring focus to previous app: ") + name);
        ScreenshotDesktop::shared().activate(*previous);
    }
    previous.reset();
    // Sent even when no editor was open, so a session closed early still reports its end.
    emit editorClosed();
    // Comes last, so nothing in this method touches the session after the callback.
    if (onClose) {
        onClose();
    }
}

// --- selection, colours and widths ---------------------------------------------------------------

const Annotation *ScreenshotSession::selectedAnnotation() const
{
    if (!selectedId) {
        return nullptr;
    }
    for (const Annotation &annotation : list) {
        if (annotation.id() == *selectedId) {
            return &annotation;
        }
    }
    return nullptr;
}

void ScreenshotSession::selectAnnotation(QPointF point)
{
    // Searches backwards, so that of two overlapping annotations the one later in the list wins.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (it->contains(point)) {
            setSelectedAnnotationId(it->id());
            return;
        }
    }
    setSelectedAnnotationId(std::nullopt);
}

void ScreenshotSession::setSelectedAnnotationColor(const QColor &value)
{
    // Changes the annotation directly, without an undo step, and leaves the session's current
    // colour alone.
    if (selectedId) {
        updateAnnotation(*selectedId, [&value](Annotation &a) { a.setColor(value); });
    }
}

void ScreenshotSession::setSelectedAnnotationStrokeWidth(qreal value)
{
    if (selectedId) {
        updateAnnotation(*selectedId, [value](Annotation &a) { a.setStrokeWidth(value); });
    }
}

void ScreenshotSession::cycleColorForward()
{
    cycleColor(+1);
}

void ScreenshotSession::cycleColorBackward()
{
    cycleColor(-1);
}

void ScreenshotSession::cycleStrokeWidthForward()
{
    cycleStrokeWidth(+1);
}

void ScreenshotSession::cycleStrokeWidthBackward()
{
    cycleStrokeWidth(-1);
}

// Steps through the palette for the selected annotation or, with none selected, for the session's
// current colour. A yellow annotation (index 2) goes forward to green (3) and backward to orange
// (1).
void ScreenshotSession::cycleColor(int step)
{
    const int n = int(colors.size());
    if (n == 0) {
        return;
    }
    const bool forward = step > 0;
    // A colour outside the palette enters at the first entry going forward and at the last going
    // backward.
    const int fallback = forward ? 0 : n - 1;
    // Adding n keeps the remainder from going negative: with 10 colours, stepping back from 0
    // gives (0 - 1 + 10) % 10 = 9, and forward from 9 gives 0.
    const auto next = [n, step](int i) { return (i + step + n) % n; };
    const Annotation *selected = selectedAnnotation();
    if (forward) {
        Log::line(QStringLiteral("🎨 cycleColorForward called"));
        Log::line(QStringLiteral("   selectedAnnotationId: ")
            + (selectedId ? selectedId->toString(QUuid::WithoutBraces).toUpper()
                          : QStringLiteral("none")));
        Log::line(QStringLiteral("   selectedAnnotation: ")
            + (selected ? QStringLiteral("exists") : QStringLiteral("none")));
    }
    if (!selectedId) {
        const std::optional<int> index = ScreenshotPalette::paletteIndex(colors, color);
        setCurrentColor(colors[index ? next(*index) : fallback]);
        return;
    }
    if (!selected) {
        if (forward) {
            Log::line(QStringLiteral("   No annotation color, setting first color"));
        }
        setSelectedAnnotationColor(colors[fallback]);
        return;
    }
    const QColor current = selected->color();
    if (forward) {
        Log::line(QStringLiteral("   Current annotation color: ") + current.name(QColor::HexArgb));
    }
    const std::optional<int> index = ScreenshotPalette::paletteIndex(colors, current);
    if (!index) {
        if (forward) {
            Log::line(QStringLiteral("   Color not found in palette, resetting to first color"));
        }
        setSelectedAnnotationColor(colors[fallback]);
        return;
    }
    const int target = next(*index);
    if (forward) {
        Log::line(QStringLiteral("   Found at index %1, moving to %2").arg(*index).arg(target));
    }
    setSelectedAnnotationColor(colors[target]);
}

// Works like cycleColor() on the widths: forward from 8 (index 5 of 6) wraps to 1. A width of 5 is
// not in the list, so it goes to 1 forward and to 8 backward.
void ScreenshotSession::cycleStrokeWidth(int step)
{
    const int n = int(widths.size());
    if (n == 0) {
        return;
    }
    const int fallback = step > 0 ? 0 : n - 1;
    const auto next = [n, step](int i) { return (i + step + n) % n; };
    if (!selectedId) {
        const std::optional<int> index = ScreenshotPalette::widthIndex(widths, strokeWidth);
        setCurrentStrokeWidth(widths[index ? next(*index) : fallback]);
        return;
    }
    const Annotation *selected = selectedAnnotation();
    const std::optional<int> index
        = selected ? ScreenshotPalette::widthIndex(widths, selected->strokeWidth()) : std::nullopt;
    setSelectedAnnotationStrokeWidth(widths[index ? next(*index) : fallback]);
}
