#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

// Ctrl+comma in any of the app's own windows opens the settings: the key press is swallowed,
// also when the handler's owner is gone; every other key passes on unchanged.
class SettingsKeyMonitor : public QObject
{
    Q_OBJECT
public:
    SettingsKeyMonitor(
        QObject *owner, std::function<void()> showSettings, QObject *parent = nullptr);

    static bool isSettingsChord(const QEvent *event);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QObject> owner;
    std::function<void()> showSettings;
};
