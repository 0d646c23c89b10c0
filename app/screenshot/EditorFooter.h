#pragma once

#include <QPointer>
#include <QWidget>

namespace HUI {
class Button;
class Text;
} // namespace HUI
class DragOverlayView;
class ScreenshotSession;

// The strip along the bottom: the zoom percentage, "Drag me" in the middle (a press-and-drag
// anywhere on the strip drags the screenshot out) and "Copy".
class EditorFooter : public QWidget
{
    Q_OBJECT
public:
    explicit EditorFooter(ScreenshotSession &session, QWidget *parent = nullptr);

    HUI::Text *zoomText() const { return zoom; }
    HUI::Button *copyButton() const { return copy; }
    HUI::Button *dragButton() const { return drag; }
    DragOverlayView *dragOverlay() const { return overlay; }

    // "100%" for 1; 0.29 shows 29 %, not the 28 a plain truncation of 28.999… gives.
    static QString zoomPercentText(qreal zoom);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QPointer<ScreenshotSession> session;
    HUI::Text *zoom;
    HUI::Button *copy;
    HUI::Button *drag;
    DragOverlayView *overlay;
};
