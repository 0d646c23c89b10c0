#pragma once

#include "HaldenKit/Theme/ThemedWidget.h"

class AnnotationCanvasView;
class EditorFooter;
class EditorToolbar;
class ScreenshotSession;

// The editor's rounded surface: toolbar, canvas (at most 1600 wide, centred) and footer, on
// bgColor.default with a thin borderColor.default outline inside the rounded shape.
class ScreenshotEditorView : public HUI::ThemedWidget
{
    Q_OBJECT
public:
    explicit ScreenshotEditorView(ScreenshotSession &session, QWidget *parent = nullptr);

    EditorToolbar *toolbar() const { return top; }
    AnnotationCanvasView *canvas() const { return drawing; }
    EditorFooter *footer() const { return bottom; }
    // The rounded shape in this view's coordinates.
    QPainterPath shape() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void themeChanged() override;

private:
    EditorToolbar *top;
    AnnotationCanvasView *drawing;
    EditorFooter *bottom;
};
