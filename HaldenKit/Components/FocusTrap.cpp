/*
 * Holds the keyboard in a panel by filtering the whole application's events between open() and
 * close(). open() remembers the outside focus widget and moves the focus in; close() stops
 * filtering and hands the focus back later. While the panel is visible, the filter claims shortcut
 * overrides and Tab presses sent to widgets inside it and lets other events through.
 */
#include "HaldenKit/Components/FocusTrap.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

namespace HUI {

FocusTrap::FocusTrap(QWidget *scope) : QObject(scope), scope(scope)
{
}

FocusTrap::~FocusTrap()
{
    if (active) {
        qApp->removeEventFilter(this);
    }
}

void FocusTrap::open(const Opening &opening)
{
    if (!active) {
        active = true;
        qApp->installEventFilter(this);
    }
    if (opening.preventFocusOnOpen) {
        return;
    }
    QWidget *current = QApplication::focusWidget();
    // Focus already inside is not saved, so calling open() again keeps the outside widget as the
    // target.
    if (current && !inside(current)) {
        target = current;
    }
    QWidget *next = opening.initialFocus;
    if (!next && opening.fromKeyboard) {
        next = firstTabStop();
    }
    if (next) {
        next->setFocus(Qt::TabFocusReason);
    } else {
        scope->setFocus(Qt::PopupFocusReason);
    }
}

void FocusTrap::close()
{
    if (!active) {
        return;
    }
    active = false;
    qApp->removeEventFilter(this);
    // The callback holds its own guarded copy and runs in the context of qApp, so it still works
    // if this trap is deleted first, and sees null if the widget is.
    const QPointer<QWidget> back = target;
    // After the panel is gone, so its own focus-out handling cannot take the focus again.
    QTimer::singleShot(0, qApp, [back] {
        if (back && back->isVisible() && back->isEnabled()) {
            back->setFocus(Qt::PopupFocusReason);
        }
    });
}

QWidgetList FocusTrap::tabStops() const
{
    return tabStopsIn(scope);
}

QWidget *FocusTrap::firstTabStopIn(const QWidget *scope)
{
    const QWidgetList stops = tabStopsIn(scope);
    return stops.isEmpty() ? nullptr : stops.first();
}

QWidgetList FocusTrap::tabStopsIn(const QWidget *scope)
{
    QWidgetList stops;
    // The focus chain is a ring through the whole window, so the walk ends on returning to scope
    // and must skip widgets outside it. isVisibleTo() also counts stops in a panel that is not
    // shown yet.
    for (QWidget *w = scope->nextInFocusChain(); w && w != scope; w = w->nextInFocusChain()) {
        if (scope->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled()
            && w->isVisibleTo(scope)) {
            stops << w;
        }
    }
    return stops;
}

QWidget *FocusTrap::firstTabStop() const
{
    const QWidgetList stops = tabStops();
    return stops.isEmpty() ? nullptr : stops.first();
}

bool FocusTrap::inside(const QWidget *widget) const
{
    return widget && (widget == scope || scope->isAncestorOf(widget));
}

void FocusTrap::cycle(bool forward)
{
    const QWidgetList stops = tabStops();
    if (stops.isEmpty()) {
        return;
    }
    const int at = stops.indexOf(QApplication::focusWidget());
    int next = 0;
    if (at < 0) {
        next = forward ? 0 : int(stops.size()) - 1;
    } else {
        // Adding the size keeps the remainder from going negative: from stop 0 of 3, backwards
        // gives (0 - 1 + 3) % 3 = 2.
        next = (at + (forward ? 1 : -1) + int(stops.size())) % int(stops.size());
    }
    stops[next]->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

bool FocusTrap::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride) {
        return false;
    }
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || !inside(widget) || !scope->isVisible()) {
        return false;
    }
    auto *key = static_cast<QKeyEvent *>(event);
    if (type == QEvent::ShortcutOverride) {
        // An accepted override makes Qt deliver the key as a normal key press instead of
        // triggering a shortcut.
        event->accept();
        return true;
    }
    // Shift only sets the direction and is masked out, while Ctrl+Tab and the like are left alone.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (cyclesTab && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
        && mods == Qt::NoModifier) {
        cycle(key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
        return true;
    }
    return false;
}

} // namespace HUI
