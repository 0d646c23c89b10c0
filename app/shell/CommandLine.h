#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

// Tavrin's command line, read before any application object exists. Each action does what its
// global hot key does, so a desktop that refuses a grab (or has no way to grab) can bind the
// command in its own keyboard settings instead. An action goes to the running Tavrin through
// the single-instance socket; without one, Tavrin starts and then does it.
namespace CommandLine {

struct Action
{
    // "--show-omnibar"
    QString option;
    // What the running instance receives on its socket ("show-omnibar").
    QByteArray command;
    // One line for --help.
    QString help;
};

// Every action, in the order --help lists them.
const std::vector<Action> &actions();
// Whether the running instance acts on this command.
bool isActionCommand(const QByteArray &command);

struct Parsed
{
    enum class Outcome { start, help, version, error };
    Outcome outcome = Outcome::start;
    // The action's command; empty for a plain start.
    QByteArray command;
    // Why the arguments were refused (Outcome::error).
    QString error;
    // Start, then quit as soon as the event loop runs (startup measurements).
    bool quitAfterStart = false;
};

// The arguments after the program name.
Parsed parse(const QStringList &arguments);

QString helpText();

} // namespace CommandLine
