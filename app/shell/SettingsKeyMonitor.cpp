#include "app/shell/SettingsKeyMonitor.h"

#include "HaldenKit/Components/ThemedHotkeyField.h"

#include <QKeyEvent>

SettingsKeyMonitor::SettingsKeyMonitor(
    QObject *owner, std::function<void()> showSettings, QObject *parent)
    : QObject(parent), owner(owner), showSettings(std::move(showSettings))
{
}

bool SettingsKeyMonitor::isSettingsChord(const QEvent *event)
{
    if (event->type() != QEvent::KeyPress) {
        return false;
    }
    const auto *key = static_cast<const QKeyEvent *>(event);
    // Other modifiers held with Ctrl are not examined; the key is the comma key whatever the
    // modifiers make of its text.
    return key->modifiers().testFlag(Qt::ControlModifier) && key->key() == Qt::Key_Comma;
}

bool SettingsKeyMonitor::eventFilter(QObject *watched, QEvent *event)
{
    // The application-wide filter sees each key press once per receiver up the chain; only the
    // window's own delivery counts.
    if (!isSettingsChord(event) || !watched->isWidgetType()) {
        return QObject::eventFilter(watched, event);
    }
    // A hot-key field that is recording takes Ctrl+comma as the keys being recorded.
    if (const auto *field = qobject_cast<HUI::ThemedHotkeyField *>(watched);
        field && field->isRecording()) {
        return false;
    }
    if (owner && showSettings) {
        showSettings();
    }
    return true;
}
