#pragma once

#include "app/screenshot/WindowDragView.h"

#include <QAbstractButton>
#include <QPointer>

namespace HUI {
class IconButton;
class SegmentedTrack;
} // namespace HUI
class ColorSelectDropdown;
class ScreenshotSession;
class StrokeWidthSelectDropdown;

// The editor's own window lights: red closes (asking first), yellow is only a dimmed dot, green
// toggles the active window between maximised and normal. No glyphs, no hover.
class TrafficLights : public QWidget
{
    Q_OBJECT
public:
    explicit TrafficLights(ScreenshotSession &session, QWidget *parent = nullptr);
    QWidget *closeButton() const { return closeLight; }
    QWidget *zoomButton() const { return zoomLight; }

private:
    QWidget *closeLight;
    QWidget *zoomLight;
};

// The strip along the top: lights, the tool segments, the pickers and undo/redo. Dragging its
// empty parts moves the window.
class EditorToolbar : public WindowDragView
{
    Q_OBJECT
public:
    explicit EditorToolbar(ScreenshotSession &session, QWidget *parent = nullptr);

    HUI::SegmentedTrack *toolPicker() const { return tools; }
    ColorSelectDropdown *colorPicker() const { return colors; }
    StrokeWidthSelectDropdown *strokeWidthPicker() const { return widths; }
    HUI::IconButton *undoButton() const { return undo; }
    HUI::IconButton *redoButton() const { return redo; }
    TrafficLights *lights() const { return trafficLights; }

private:
    void refresh();

    QPointer<ScreenshotSession> session;
    TrafficLights *trafficLights;
    HUI::SegmentedTrack *tools;
    ColorSelectDropdown *colors;
    StrokeWidthSelectDropdown *widths;
    HUI::IconButton *undo;
    HUI::IconButton *redo;
};
