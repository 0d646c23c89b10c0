#pragma once

#include <QString>

#include <functional>
#include <optional>

class QObject;

// Starts the program of a desktop entry by the Desktop Entry rules (Exec quoting and escapes,
// field codes, Path=, Terminal=, DBusActivatable), through GIO, never through a shell.
class DesktopLauncher
{
public:
    // userTime: the X server time of the key press or click that asked for the launch; it goes
    // into the startup id so the window manager lets the new window take the focus.
    // False, with GIO's reason in error and one log line, when the entry cannot be read or its
    // program cannot be started.
    static bool launch(const QString &desktopFilePath,
        std::optional<quint32> userTime = std::nullopt, QString *error = nullptr);

    // The same launch on a launcher thread, for callers on the GUI thread: GIO reads every
    // applications folder while it makes and launches the entry, and a folder that links back
    // into itself keeps it there for minutes. done, when given, runs on context's thread with
    // the outcome (not at all when context is gone by then).
    static void launchInBackground(const QString &desktopFilePath,
        std::optional<quint32> userTime = std::nullopt, QObject *context = nullptr,
        std::function<void(bool launched, const QString &error)> done = {});

    // The startup id handed to the program: unique per launch, ending in "_TIME<userTime>".
    static QString startupId(const QString &desktopFilePath, quint32 userTime);
};
