// The canvas's side of inline text editing: opening, growing, recolouring and committing.
#include "app/screenshot/AnnotationCanvasView.h"
#include "app/screenshot/AnnotationTextView.h"
#include "app/screenshot/ScreenshotSession.h"
#include "app/screenshot/TextFieldContainer.h"

#include <QTextDocument>

namespace {
// Used height plus 16 to spare, with a floor of 40: a used height of 30 gives 46, while 10 would
// give 26 and so becomes 40.
qreal grownHeight(AnnotationTextView &view)
{
    return std::max(view.usedTextHeight() + 16, 40.0);
}
} // namespace

// The hit test runs in image space and from the end of the list, so of overlapping texts the one
// drawn last opens. A hit opens at the text's stored corner, a miss starts a new text at the click
// itself.
void AnnotationCanvasView::handleTextToolClick(QPointF v)
{
    const QPointF p = imagePoint(v);
    if (session) {
        const auto &list = session->annotations();
        for (auto it = list.rbegin(); it != list.rend(); ++it) {
            const auto *text = it->as<TextAnnotation>();
            if (text && text->bounds().contains(p)) {
                showTextField(*text, viewPoint(text->position));
                return;
            }
        }
    }
    showTextField(std::nullopt, v);
}

void AnnotationCanvasView::showTextField(
    const std::optional<TextAnnotation> &annotation, QPointF at)
{
    // One editor at a time: the open one is committed first. The optional holds a copy of the
    // text, so a change to the session's list here cannot leave it dangling.
    if (editor) {
        finishTextEditing();
    }
    const qreal z = zoom();
    const qreal fs = annotation ? annotation->fontSize : 24;
    const QColor c = annotation ? annotation->color : session ? session->currentColor() : Qt::black;
    // An existing text gets its width at the zoom plus 40 to type into: 100 points at zoom 2 give
    // 240. Narrow and new texts get 200.
    const qreal w = annotation ? std::max(z * annotation->bounds().width() + 40, 200.0) : 200;
    qreal h = z * fs + 8;

    auto *view = new AnnotationTextView;
    view->setFontPixelSize(z * fs);
    view->setTextColor(c);
    view->setMinimumSize(0, 0);
    view->resize(QSizeF(w, h).toSize());
    view->document()->setTextWidth(w);
    QPointer<AnnotationCanvasView> self(this);
    view->onFinishEditing = [self] {
        if (self) {
            self->finishTextEditing();
        }
    };
    if (annotation) {
        view->setPlainText(annotation->text);
        h = grownHeight(*view);
    }
    auto *container = new TextFieldContainer(view, c, annotation, this);
    container->setTextFrameUp(QRectF(4, 4, w, h));
    // The outer frame starts 4 before the point and the text 4 inside the frame, so the text lands
    // on the point itself. finishTextEditing() adds the two origins back together.
    container->setFrameUp(QRectF(at.x() - 4, at.y() - 4, w + 8, h + 8));
    // Connected after the text is filled in, so loading an existing text does not count as typing.
    connect(view, &QTextEdit::textChanged, this, &AnnotationCanvasView::textDidChange);
    container->show();
    editor = container;
    view->setFocus(Qt::OtherFocusReason);
    invalidate();
}

void AnnotationCanvasView::textDidChange()
{
    if (!editor) {
        return;
    }
    const qreal h = grownHeight(*editor->textView());
    // Both keep their origins: in y-up space the editor grows upward.
    QRectF text = editor->textFrameUp();
    text.setHeight(h);
    QRectF frame = editor->frameUp();
    frame.setHeight(h + 16);
    editor->setTextFrameUp(text);
    editor->setFrameUp(frame);
    update();
}

void AnnotationCanvasView::layoutTextField()
{
    if (editor) {
        editor->applyGeometry();
    }
}

void AnnotationCanvasView::finishTextEditing()
{
    if (!editor) {
        return;
    }
    TextFieldContainer *container = editor;
    AnnotationTextView *view = container->textView();
    const std::optional<TextAnnotation> edited = container->editingAnnotation();
    // No typing step outlives the editor.
    view->document()->clearUndoRedoStacks();
    const QString text = view->toPlainText();
    // Cleared before the session is touched: its signals lead back to updateTextFieldColor(),
    // which must find no editor, and a second call to this method returns at once.
    editor = nullptr;
    // Empty text stores nothing: a new text is dropped and an edited one stays as it was.
    if (!text.isEmpty() && session) {
        const qreal z = zoom();
        const QRectF frame = container->frameUp();
        const QRectF inner = container->textFrameUp();
        const QPointF position = imagePoint(QPointF(frame.x() + inner.x(), frame.y() + inner.y()));
        // Starting from the edited annotation keeps its id and stroke width.
        TextAnnotation result = edited.value_or(TextAnnotation {});
        if (!edited) {
            result.id = QUuid::createUuid();
            result.strokeWidth = 0;
        }
        result.text = text;
        result.position = position;
        // Undoes the zoom put in by showTextField(): 24 points at zoom 2 are edited at 48 and
        // stored as 24 again.
        result.fontSize = view->fontPixelSize() / z;
        result.color = view->textColor();
        if (edited) {
            session->editTextAnnotation(*edited, result);
        } else {
            session->addAnnotation(result);
        }
    }
    // The key press that finished the edit may still be on the text view's stack.
    container->hide();
    container->deleteLater();
    setFocus(Qt::OtherFocusReason);
    invalidate();
}

void AnnotationCanvasView::updateTextFieldColor(const QColor &color)
{
    if (!editor || (lastTextFieldColor && *lastTextFieldColor == color)) {
        return;
    }
    lastTextFieldColor = color;
    editor->textView()->setTextColor(color);
    editor->setBorderColor(color);
}
