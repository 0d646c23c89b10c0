#pragma once

#include "app/screenshot/Annotation.h"
#include "app/screenshot/AnnotationTool.h"
#include "app/screenshot/ScreenshotDesktop.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QScreen>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AnnotationCommand;
class ScreenCaptureSource;
class ScreenshotCaptureOverlay;
class ScreenshotEditorHost;

// One capture-and-annotate session, from the region capture to the closed editor. Everything
// runs on the main thread. Annotation geometry is in points of the captured image, y up.
class ScreenshotSession : public QObject
{
    Q_OBJECT
public:
    using EditorFactory = std::function<std::unique_ptr<ScreenshotEditorHost>(ScreenshotSession &)>;

    explicit ScreenshotSession(QObject *parent = nullptr);
    ~ScreenshotSession() override;

    // The editor window that sessions open; the editor installs its own. Without one a plain
    // host is used.
    static void setEditorFactory(EditorFactory factory);
    // Where captures come from (tests give a delayed one); default the shared source.
    void setCaptureSource(ScreenCaptureSource *source) { captureSource = source; }

    // --- published state ---------------------------------------------------------------------
    bool isCapturing() const { return capturing; }
    // The cropped capture at its native pixels; its device pixel ratio gives its size in points.
    // Null until the capture arrives.
    const QImage &capturedImage() const { return image; }
    QSizeF capturedImageSize() const;
    // The screen the capture was selected on, or null.
    QScreen *capturedScreen() const { return captureScreen; }
    const std::vector<Annotation> &annotations() const { return list; }
    std::optional<QUuid> selectedAnnotationId() const { return selectedId; }
    AnnotationTool currentTool() const { return tool; }
    QColor currentColor() const { return color; }
    qreal currentStrokeWidth() const { return strokeWidth; }
    int markerCounter() const { return counter; }
    qreal zoomLevel() const { return zoom; }

    void setSelectedAnnotationId(std::optional<QUuid> id);
    void setCurrentTool(AnnotationTool value);
    void setCurrentColor(const QColor &value);
    void setCurrentStrokeWidth(qreal value);
    void setMarkerCounter(int value);
    void setZoomLevel(qreal value);
    // Moves and resizes on the canvas change annotations directly, outside the history.
    void setAnnotations(std::vector<Annotation> annotations);
    bool updateAnnotation(const QUuid &id, const std::function<void(Annotation &)> &change);

    const QList<QColor> &availableColors() const { return colors; }
    const QList<qreal> &availableStrokeWidths() const { return widths; }

    int undoCount() const { return int(undoStack.size()); }
    int redoCount() const { return int(redoStack.size()); }
    bool canUndo() const { return !undoStack.empty(); }
    bool canRedo() const { return !redoStack.empty(); }

    ScreenshotCaptureOverlay *captureOverlay() const { return overlay.get(); }
    ScreenshotEditorHost *editorWindow() const { return editor.get(); }
    std::optional<ScreenshotApplication> previousApp() const { return previous; }

    // Set by the manager; runs once the editor has closed.
    std::function<void()> onClose;
    // Set by the manager; runs when the capture itself was refused (no screen-capture access).
    std::function<void()> onCaptureDenied;

    // --- life of the session -----------------------------------------------------------------
    void startCapture();
    // The overlay's completion: the cropped image, or a null image after a cancel or failure.
    void handleCapturedImage(const QImage &image);
    void showEditor();
    // Asks "Discard screenshot?", always.
    void closeEditor();
    // Closes the editor without asking, for a quit nobody can answer a question for (a signal,
    // the session ending). An annotated capture is first kept as a PNG file; returns its path,
    // none when there was nothing to keep or it could not be written (logged).
    std::optional<QString> closeForQuit();
    void closeEditorWindow(bool restoreFocus);

    // --- selection, colours and widths -------------------------------------------------------
    const Annotation *selectedAnnotation() const;
    // Topmost annotation containing the point (image coordinates) becomes selected, else none.
    void selectAnnotation(QPointF point);
    void setSelectedAnnotationColor(const QColor &value);
    void setSelectedAnnotationStrokeWidth(qreal value);
    void cycleColorForward();
    void cycleColorBackward();
    void cycleStrokeWidthForward();
    void cycleStrokeWidthBackward();

    // --- recorded edits ----------------------------------------------------------------------
    void executeCommand(std::unique_ptr<AnnotationCommand> command);
    void addAnnotation(const Annotation &annotation);
    void addNumberedMarker(const NumberedMarkerAnnotation &marker);
    void editTextAnnotation(
        const TextAnnotation &oldAnnotation, const TextAnnotation &newAnnotation);
    void removeAnnotation(const Annotation &annotation);
    void removeSelectedAnnotation();
    void undo();
    void redo();

    // --- export ------------------------------------------------------------------------------
    // The capture with its annotations, at the capture's pixels; null without a capture.
    QImage renderAnnotatedImage() const;
    // Renders, writes a PNG file, puts it on the clipboard and closes the editor. False when
    // nothing was copied (the editor then stays open).
    bool copyToClipboard();

    // --- steps of the commands ---------------------------------------------------------------
    void appendAnnotation(const Annotation &annotation);
    void insertAnnotation(int index, const Annotation &annotation);
    void removeAnnotationsWithId(const QUuid &id);

signals:
    void isCapturingChanged();
    void capturedImageChanged();
    void annotationsChanged();
    void selectedAnnotationIdChanged();
    void currentToolChanged();
    void currentColorChanged();
    void currentStrokeWidthChanged();
    void markerCounterChanged();
    void zoomLevelChanged();
    void historyChanged();
    void editorClosed();
    // The capture was cancelled or failed: no editor opens.
    void captureEndedWithoutImage();

private:
    void cycleColor(int step);
    void cycleStrokeWidth(int step);
    void releaseOverlay();
    std::unique_ptr<ScreenshotEditorHost> makeEditor();
    void prepareEditor();
    void discardPreparedEditor();

    bool capturing = false;
    QImage image;
    std::vector<Annotation> list;
    std::optional<QUuid> selectedId;
    AnnotationTool tool = AnnotationTool::arrow;
    QColor color;
    qreal strokeWidth = 3.0;
    int counter = 1;
    qreal zoom = 1.0;
    QList<QColor> colors;
    QList<qreal> widths;
    std::vector<std::unique_ptr<AnnotationCommand>> undoStack;
    std::vector<std::unique_ptr<AnnotationCommand>> redoStack;
    std::unique_ptr<ScreenshotCaptureOverlay> overlay;
    std::unique_ptr<ScreenshotEditorHost> editor;
    // Built during the selection; shown (and moved to editor) once the capture arrives.
    std::unique_ptr<ScreenshotEditorHost> preparedEditor;
    std::optional<ScreenshotApplication> previous;
    QPointer<QScreen> captureScreen;
    ScreenCaptureSource *captureSource = nullptr;
};
