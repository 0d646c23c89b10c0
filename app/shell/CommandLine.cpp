/*
 * Turns the program's arguments into a Parsed value and writes the help text, both from the one
 * table in actions(). parse() matches each argument against the table's options and hands back the
 * socket command of the match, which isActionCommand() checks against the same rows. A new row is
 * therefore accepted, recognised and listed in the help without other changes here. Nothing is
 * kept between calls except that constant table.
 */
#include "app/shell/CommandLine.h"

namespace CommandLine {

const std::vector<Action> &actions()
{
    // Built at the first call and then kept, so the reference handed out and the pointers parse()
    // takes into it stay valid. The command is not always the option without its dashes:
    // "--settings" sends "open-settings".
    static const std::vector<Action> list {
        {QStringLiteral("--toggle-recording"), QByteArrayLiteral("toggle-recording"),
            QStringLiteral("Start a dictation, or stop it and paste the text")},
        {QStringLiteral("--cancel-recording"), QByteArrayLiteral("cancel-recording"),
            QStringLiteral("Cancel the dictation under way")},
        {QStringLiteral("--show-omnibar"), QByteArrayLiteral("show-omnibar"),
            QStringLiteral("Show the omnibar, or hide it when it is shown")},
        {QStringLiteral("--take-screenshot"), QByteArrayLiteral("take-screenshot"),
            QStringLiteral("Select a region of the screen to capture")},
        {QStringLiteral("--open-notes"), QByteArrayLiteral("open-notes"),
            QStringLiteral("Open the notes window")},
        {QStringLiteral("--settings"), QByteArrayLiteral("open-settings"),
            QStringLiteral("Open the settings window")},
    };
    return list;
}

bool isActionCommand(const QByteArray &command)
{
    for (const Action &action : actions()) {
        if (action.command == command) {
            return true;
        }
    }
    return false;
}

Parsed parse(const QStringList &arguments)
{
    Parsed parsed;
    QString chosen;
    for (const QString &argument : arguments) {
        // Help and version answer whatever else is given.
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            // Returns a fresh value, so an action or quitAfterStart gathered from earlier
            // arguments is dropped.
            return Parsed {Parsed::Outcome::help, {}, {}, false};
        }
        if (argument == QLatin1String("--version")) {
            return Parsed {Parsed::Outcome::version, {}, {}, false};
        }
        if (argument == QLatin1String("--quit-after-start")) {
            parsed.quitAfterStart = true;
            continue;
        }
        const Action *match = nullptr;
        for (const Action &action : actions()) {
            if (action.option == argument) {
                match = &action;
            }
        }
        if (!match) {
            // The command of an action read earlier stays set here: "--open-notes --foo" gives an
            // error with "open-notes" still in command. Callers have to look at outcome before
            // command.
            parsed.outcome = Parsed::Outcome::error;
            parsed.error = argument.startsWith(QLatin1Char('-'))
                ? QStringLiteral("unknown option '%1'").arg(argument)
                : QStringLiteral("unexpected argument '%1'").arg(argument);
            return parsed;
        }
        // Only two different actions clash. "--open-notes --open-notes" counts as one, while
        // "--open-notes --settings" is refused with both named.
        if (!chosen.isEmpty() && chosen != argument) {
            parsed.outcome = Parsed::Outcome::error;
            parsed.error
                = QStringLiteral("%1 and %2 cannot be given together: one action at a time")
                      .arg(chosen, argument);
            return parsed;
        }
        chosen = argument;
        parsed.command = match->command;
    }
    return parsed;
}

QString helpText()
{
    QString text = QStringLiteral(
        "Usage: tavrin [ACTION]\n"
        "\n"
        "Without an action, starts Tavrin in the tray (or, when it runs already, opens its\n"
        "settings window). An action asks the running Tavrin to do what its hot key does, and\n"
        "starts Tavrin first when none runs; bind these commands in the desktop's keyboard\n"
        "settings where a hot key is taken.\n"
        "\n"
        "Actions:\n");
    for (const Action &action : actions()) {
        // The negative width pads the option on the right to 22 characters, so
        // "--toggle-recording" (18) gets four spaces. The fixed option lines below are spaced by
        // hand to the same column and must move along with this width.
        text += QStringLiteral("  %1%2\n").arg(action.option, -22).arg(action.help);
    }
    text += QStringLiteral("\n"
                           "Options:\n"
                           "  -h, --help            Show this help and exit\n"
                           "  --version             Show the version and exit\n");
    return text;
}

} // namespace CommandLine
