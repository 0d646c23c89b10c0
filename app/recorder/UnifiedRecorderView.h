#pragma once

#include "app/dictation/RecordingViewModel.h"
#include "platform/core/Clock.h"

#include "HaldenKit/Theme/ThemeClient.h"

#include <QPointer>
#include <QWidget>

#include <optional>

#include <QMenu>
class QPainterPath;
class CustomSpinner;
namespace HUI {
class IconButton;
}
class RecorderFade;
class RecorderLevelDots;
class UserDefaults;

// The capsule-shaped recorder bar: a left button (menu when idle, cancel otherwise), the level
// dots in a sunken well (a click target that starts a recording while idle and expanded), and a
// right button (start, stop, progress or retry). Collapsed to the well alone while idle unless
// the pointer is over it. Sizes itself; its parent places it.
class UnifiedRecorderView
    : public QWidget
    , public HUI::ThemeClient
{
    Q_OBJECT
public:
    static constexpr qint64 collapseDebounceDelayMs = 200;
    // How far a press on the idle track may wander and still start a recording.
    static constexpr double clickSlop = 5;
    // Ctrl+clicks on the menu button that turn developer mode on.
    static constexpr int devModeUnlockCount = 5;

    explicit UnifiedRecorderView(
        RecordingViewModel &viewModel, UserDefaults &defaults, QWidget *parent = nullptr);
    ~UnifiedRecorderView() override;

    RecordingViewModel &viewModel() const { return model; }
    bool isExpanded() const;
    bool isHovering() const { return hovering; }
    RecorderLevelDots &levelDots() const { return *dots; }
    // The buttons of the current state's slots; none while collapsed.
    HUI::IconButton *leftButton() const;
    HUI::IconButton *rightButton() const;
    // Where the well is, in the bar's coordinates.
    QRectF trackRect() const { return track; }
    // What takes the pointer: the bar's whole rectangle.
    QRegion hitRegion() const;
    // What is drawn: the capsule when expanded, else only the well.
    QPainterPath visibleShape() const;

    // The menu button's action; builds the recorder menu afresh and pops it up at the pointer.
    void showMenu();
    // The menu showMenu() built last, while it is open (tests read its rows).
    QMenu *currentMenu() const { return menu; }

    QSize sizeHint() const override;

signals:
    // The bar's size or outline changed; the overlay re-places it and updates the window shape.
    void geometryChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void themeChanged() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void stateChanged(const RecordingViewModel::State &state);
    void expandedMaybeChanged();
    void readinessChanged();
    void configureButtons();
    HUI::IconButton *makeButton(
        QWidget *icon, const QString &symbol, const QString &label, std::function<void()> action);
    void buttonHoverChanged(HUI::IconButton *button, bool entered);
    void relayout();
    void showHint(const QString &text);
    void clearHint();
    void setTrackHovered(bool hovered);
    bool isIdle() const;

    RecordingViewModel &model;
    UserDefaults &defaults;
    RecorderLevelDots *dots;
    // Readiness of the well (never ready while idle) and of the dots, each fading over 0.2 s.
    RecorderFade *wellReadiness;
    RecorderFade *dotReadiness;
    HUI::IconButton *menuButton;
    HUI::IconButton *startButton;
    HUI::IconButton *stopButton;
    HUI::IconButton *cancelButton;
    HUI::IconButton *progressButton;
    HUI::IconButton *retryButton;
    CustomSpinner *spinner;
    Qt::KeyboardModifiers menuClickModifiers;
    QPointer<QMenu> menu;
    RecordingViewModel::State shownState;
    bool hovering = false;
    bool lastExpanded = false;
    bool trackHovered = false;
    bool isMicButtonHovering = false;
    bool isStopButtonHovering = false;
    std::optional<QPointF> mouseDownLocation;
    Clock::TimerId collapseDebounceTimer = 0;
    QRectF track;
};
