#pragma once

#include "app/dictation/RecordingViewModel.h"

#include "HaldenKit/Theme/ThemeClient.h"

#include <QWidget>

class MessageBubble;
class UnifiedRecorderView;
class UserDefaults;

// The recorder panel's content: a fixed 300 x 200 clear area with the recorder bar resting on
// its bottom edge and, while the view model has a status message, the message bubble just
// above the bar. With developer mode on, a faint red outline shows the area's bounds.
class FloatingOverlayView
    : public QWidget
    , public HUI::ThemeClient
{
    Q_OBJECT
public:
    static constexpr int areaWidth = 300;
    static constexpr int areaHeight = 200;

    explicit FloatingOverlayView(
        RecordingViewModel &viewModel, UserDefaults &defaults, QWidget *parent = nullptr);

    UnifiedRecorderView *recorderBar() const { return bar; }
    MessageBubble *messageBubble() const { return bubble; }
    double recorderHeight() const { return measuredHeight; }

    // In this view's coordinates: what takes the pointer (the bar, and the bubble while shown)
    // and what is drawn at all.
    QRegion inputRegion() const;
    QRegion visibleRegion() const;

signals:
    // inputRegion() or visibleRegion() may have changed.
    void shapeChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void themeChanged() override;

private:
    void measureBar();
    void placeChildren();

    RecordingViewModel &model;
    UserDefaults &defaults;
    UnifiedRecorderView *bar;
    MessageBubble *bubble;
    double measuredHeight = 0;
    bool measuredOnce = false;
};
