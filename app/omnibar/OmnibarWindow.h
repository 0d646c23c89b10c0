#pragma once

#include "app/omnibar/OmnibarViewModel.h"
#include "platform/core/Clock.h"

#include <QPointF>
#include <QWidget>

#include <memory>
#include <optional>

class OmnibarView;
class UserDefaults;

// The floating panel that carries the omnibar: frameless, above other windows on every
// workspace, out of the taskbar, taking the keyboard when the hot key shows it. It keeps the
// place where the user left it and hides as soon as the user turns elsewhere, except while the
// text capture briefly switches to the application the user came from.
//
// With a compositor the window is translucent, the card's shadow drawn in its margin and only
// the card taking input; without one the window is cut to the card.
class OmnibarWindow : public QWidget
{
    Q_OBJECT
public:
    static inline const QString positionKey = QStringLiteral("omnibarWindowPosition");
    static constexpr qint64 focusMonitorDelayMs = 200;
    // The panel's centre sits this far below the centre of the visible frame.
    static constexpr int centreOffset = 200;

    struct Options
    {
        OmnibarViewModel::Dependencies viewModel;
        // UserDefaults::standard() by default.
        UserDefaults *defaults = nullptr;
        // Clock::shared() by default.
        Clock *clock = nullptr;
        // DesktopBackend::shared() by default: the hot key's time and the active window.
        DesktopBackend *desktop = nullptr;
        // The text capture's flag; DeferredTextCapture::shared() by default.
        std::function<bool()> isCapturing;
        std::function<void()> storePreviousApp;
    };

    OmnibarWindow();
    explicit OmnibarWindow(Options options);
    ~OmnibarWindow() override;

    OmnibarViewModel &viewModel() const { return *model; }
    OmnibarView &view() const { return *root; }
    bool isTranslucent() const { return translucent; }
    bool isMonitoringFocus() const { return shouldMonitorFocus; }

    void toggleWindow();
    void showWindow();
    void hideWindow();
    void centerOnScreen();
    void savePosition();
    void restorePosition();
    // The saved top-left (x, and the top edge in y-up screen coordinates), if any.
    std::optional<QPointF> loadSavedPosition() const;
    // Whether the panel with its top-left at the Qt point lies on a screen: the visible frame of
    // one contains its bottom-left corner.
    bool isPositionOnScreen(const QPoint &topLeft) const;
    // Qt's y-down top edge for a saved y-up one, and back; the flip is about the primary
    // screen's bottom edge.
    static double flipped(double y);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void hideFor(bool giveFocusBack);
    void activeWindowChanged();
    void handleRestoreAfterCapture();
    // Losing the focus is stale when the panel holds it again, or while it is still on its way
    // back from the application the text capture visited.
    bool deactivationIsStale();
    bool stillReturningFrom(const FrontmostApplication &front) const;
    void applyShapes();
    void followCard();
    void placeAt(const QPoint &topLeft);
    // The panel as the user sees it: the card and its shadow margin, not the whole X window.
    QSize panelSize() const;
    bool capturing() const;
    DesktopBackend &desktop() const;

    Options options;
    std::unique_ptr<OmnibarViewModel> model;
    OmnibarView *root;
    QWidget *content;
    UserDefaults &defaults;
    Clock &clock;
    bool translucent;
    bool shouldMonitorFocus = false;
    bool programMove = false;
    bool reshapeOnExpose = false;
    bool returningFromCapture = false;
    std::optional<FrontmostApplication> cameFrom;
    // Where the program last put the window, to tell its own moves from the user's.
    QPoint placedAt;
    QRect shapedCard;
    int fullHeight = 0;
    // The top edge the user chose, while a long list has the window lifted above it.
    std::optional<int> liftedFrom;
};
