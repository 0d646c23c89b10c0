#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace HUI {

// Keeps the keyboard inside a floating panel while it is open, for overlays, menus, selects and
// dialogs alike: Tab and Shift+Tab cycle through the panel's Tab stops, and the host window's
// shortcuts stay quiet (the key goes to the panel instead). On opening it saves the focus
// widget; on closing it gives the focus back to it on the next turn, skipping one that is gone.
class FocusTrap : public QObject
{
    Q_OBJECT
public:
    explicit FocusTrap(QWidget *scope);
    ~FocusTrap() override;

    struct Opening
    {
        // Receives the focus when given.
        QWidget *initialFocus = nullptr;
        // Leaves the focus (and the saved widget) alone.
        bool preventFocusOnOpen = false;
        // Opened from the keyboard: the first Tab stop gets the focus instead of the panel.
        bool fromKeyboard = false;
    };
    void open(const Opening &opening);
    void close();
    bool isOpen() const { return active; }

    // The widget the focus goes back to; set by open() from the focus widget, or by the caller.
    QWidget *returnTarget() const { return target; }
    void setReturnTarget(QWidget *widget) { target = widget; }
    // Off: Tab reaches the panel's widgets (a select's menu closes on it).
    void setCyclesTab(bool cycles) { cyclesTab = cycles; }

    // The panel's Tab stops in focus-chain order.
    QWidgetList tabStops() const;
    // The first enabled, visible Tab stop, or nullptr.
    QWidget *firstTabStop() const;
    static QWidgetList tabStopsIn(const QWidget *scope);
    static QWidget *firstTabStopIn(const QWidget *scope);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool inside(const QWidget *widget) const;
    void cycle(bool forward);

    QWidget *scope;
    QPointer<QWidget> target;
    bool active = false;
    bool cyclesTab = true;
};

} // namespace HUI
