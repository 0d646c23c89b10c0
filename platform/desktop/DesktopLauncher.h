#pragma once

#include <QString>

#include <optional>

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

    // The startup id handed to the program: unique per launch, ending in "_TIME<userTime>".
    static QString startupId(const QString &desktopFilePath, quint32 userTime);
};
