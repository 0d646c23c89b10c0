#pragma once

#include "app/dictation/RecordingViewModel.h"

#include <QWidget>

class FloatingOverlayView;
class ThemeManager;
class UserDefaults;

// The floating recorder panel: a frameless 300 x 200 tool window that stays above other
// windows on every workspace, never takes the keyboard focus, has no taskbar or pager entry,
// and moves when its bar or bubble is dragged. Only the bar and bubble take clicks (an X input
// shape); the rest is clear: drawn translucent where a compositor runs, cut away with a
// bounding shape where none does.
//
// Its position is stored as the origin of its frame in bottom-left, y-up screen coordinates
// under "floatingPanelX" and "floatingPanelY", restored at construction when at least half of
// the panel lies on one screen's available area, and re-checked when the screens change.
class FloatingPanel : public QWidget
{
    Q_OBJECT
public:
    static inline const QString xKey = QStringLiteral("floatingPanelX");
    static inline const QString yKey = QStringLiteral("floatingPanelY");
    static inline const QString hideWhenInactiveKey
        = QStringLiteral("hideRecordingBarWhenInactive");
    static constexpr int panelWidth = 300;
    static constexpr int panelHeight = 200;

    // Configured and placed, not yet on screen. The view model and theme manager outlive it.
    FloatingPanel(RecordingViewModel &viewModel, ThemeManager &themeManager, UserDefaults &defaults,
        QWidget *parent = nullptr);
    // Over the standard user defaults.
    FloatingPanel(RecordingViewModel &viewModel, ThemeManager &themeManager);
    ~FloatingPanel() override;

    // Moves the panel to its default place (centred, 100 points above the bottom of the main
    // screen's available area) and stores it; does nothing without a screen.
    void resetToDefaultPosition();
    // Keeps the panel where it is when it is sufficiently on a screen, else resets it.
    void validatePosition();

    // Shows the panel without activating it, or hides it.
    void orderFront();
    void orderOut();
    // Hidden only while idle with "hideRecordingBarWhenInactive" on; shown in every other case.
    // What the app runs on "RecordingStateDidChange" and "recordingBarVisibilityDidChange".
    void updateRecordingBarVisibility();

    // Stores the preference and posts "recordingBarVisibilityDidChange".
    static void setHideRecordingBarWhenInactive(bool hide, UserDefaults &defaults);

    // The frame origin in the stored y-up coordinates.
    QPointF storedOrigin() const;
    bool usesTranslucency() const { return translucent; }
    FloatingOverlayView *overlayView() const { return overlay; }
    // The regions last given to the window system, in panel coordinates.
    QRegion inputShape() const { return appliedInput; }
    QRegion boundingShape() const { return appliedBounding; }

protected:
    void showEvent(QShowEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyShapes();
    void restorePosition();
    void watchScreens();
    void screensChanged();
    // The y-up origin o as a Qt top-left position and back.
    QPoint qtPosition(const QPointF &origin) const;
    void setOrigin(const QPointF &origin);

    RecordingViewModel &model;
    UserDefaults &defaults;
    FloatingOverlayView *overlay;
    bool translucent;
    QRegion appliedInput;
    QRegion appliedBounding;
    bool reshapeOnExpose = false;
};
