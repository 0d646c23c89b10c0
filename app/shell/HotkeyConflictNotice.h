#pragma once

#include <QObject>
#include <QSet>
#include <QString>

#include <vector>

class GlobalShortcutService;

// Tells the user when another program holds one of our hot keys: a grab the desktop refuses
// (Alt+Space is the window menu on several desktops) would otherwise only reach the log. Keys
// found taken in the same turn of the event loop share one notification; each key is told once
// per start.
class HotkeyConflictNotice : public QObject
{
    Q_OBJECT
public:
    struct Conflict
    {
        QString name;
        // In key-hint words: "Alt + Space".
        QString keys;
        QString title;
        bool changeable = true;
    };
    struct Text
    {
        QString summary;
        QString body;
    };

    // settingsPath: the settings file that holds the keys, named while the settings window
    // cannot record them.
    HotkeyConflictNotice(
        GlobalShortcutService &service, QString settingsPath, QObject *parent = nullptr);

    static Text text(const std::vector<Conflict> &conflicts, const QString &settingsPath);

private:
    void noteTaken(const QString &name);
    void flush();

    GlobalShortcutService &service;
    QString settingsPath;
    std::vector<Conflict> pending;
    QSet<QString> told;
    bool flushQueued = false;
};
