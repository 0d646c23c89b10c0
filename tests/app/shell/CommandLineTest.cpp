/*
 * Checks how an argument list becomes a parse result. A table of cases runs through
 * CommandLine::parse, and outcome, command and error text are compared for each. Two separate
 * tests cover the quit-after-start flag and the agreement between the help text, the list of
 * actions and the check for command words. The cases share no state, so their order does not
 * matter.
 */
#include "app/shell/CommandLine.h"
#include "app/shell/SingleInstance.h"

#include <gtest/gtest.h>

namespace {

using Outcome = CommandLine::Parsed::Outcome;

struct ParseCase
{
    // Also becomes part of the test's name, where gtest accepts only letters, digits and
    // underscores and needs each one to be unique.
    const char *name;
    QStringList arguments;
    Outcome outcome;
    // Carries no dashes and can differ from the option's own word: --settings gives open-settings.
    QByteArray command;
    // Compared in full, so a new wording in the parser needs the same wording here.
    QString error;
};

// gtest picks this up by argument-dependent lookup and shows the case's name in its output instead
// of the raw bytes of the struct.
void PrintTo(const ParseCase &c, std::ostream *os)
{
    *os << c.name;
}

class CommandLineParse : public testing::TestWithParam<ParseCase>
{
};

TEST_P(CommandLineParse, GivesTheOutcomeAndCommand)
{
    const ParseCase &c = GetParam();
    const CommandLine::Parsed parsed = CommandLine::parse(c.arguments);
    EXPECT_EQ(parsed.outcome, c.outcome);
    EXPECT_EQ(parsed.command, c.command);
    EXPECT_EQ(parsed.error, c.error);
}

// The lists leave out the program name, so an empty one is a plain start. One action given twice
// counts as one, but two different ones are an error that still carries the first one's command:
// --open-notes with --settings leaves open-notes.
INSTANTIATE_TEST_SUITE_P(Arguments, CommandLineParse,
    testing::Values(ParseCase {"none", {}, Outcome::start, {}, {}},
        ParseCase {"help", {"--help"}, Outcome::help, {}, {}},
        ParseCase {"shortHelp", {"-h"}, Outcome::help, {}, {}},
        ParseCase {"helpWinsOverAnAction", {"--show-omnibar", "--help"}, Outcome::help, {}, {}},
        ParseCase {"version", {"--version"}, Outcome::version, {}, {}},
        ParseCase {"toggle", {"--toggle-recording"}, Outcome::start, "toggle-recording", {}},
        ParseCase {"cancel", {"--cancel-recording"}, Outcome::start, "cancel-recording", {}},
        ParseCase {"omnibar", {"--show-omnibar"}, Outcome::start, "show-omnibar", {}},
        ParseCase {"screenshot", {"--take-screenshot"}, Outcome::start, "take-screenshot", {}},
        ParseCase {"notes", {"--open-notes"}, Outcome::start, "open-notes", {}},
        ParseCase {"settings", {"--settings"}, Outcome::start, "open-settings", {}},
        ParseCase {
            "sameActionTwice", {"--open-notes", "--open-notes"}, Outcome::start, "open-notes", {}},
        ParseCase {"twoActions", {"--open-notes", "--settings"}, Outcome::error, "open-notes",
            "--open-notes and --settings cannot be given together: one action at a time"},
        ParseCase {
            "unknownOption", {"--frobnicate"}, Outcome::error, {}, "unknown option '--frobnicate'"},
        ParseCase {
            "singleDashQtOption", {"-platform"}, Outcome::error, {}, "unknown option '-platform'"},
        ParseCase {"word", {"notes"}, Outcome::error, {}, "unexpected argument 'notes'"},
        ParseCase {"optionWithValue", {"--show-omnibar=1"}, Outcome::error, {},
            "unknown option '--show-omnibar=1'"}),
    [](const testing::TestParamInfo<ParseCase> &info) { return std::string(info.param.name); });

TEST(CommandLine, QuitAfterStartGoesWithAnAction)
{
    // The flag is no action itself, so it does not fall under the rule of one action at a time.
    const CommandLine::Parsed parsed
        = CommandLine::parse({QStringLiteral("--quit-after-start"), QStringLiteral("--settings")});
    EXPECT_EQ(parsed.outcome, Outcome::start);
    EXPECT_TRUE(parsed.quitAfterStart);
    EXPECT_EQ(parsed.command, SingleInstance::openSettingsCommand);
}

TEST(CommandLine, HelpListsEveryActionAndOnlyKnownCommandsAreActions)
{
    const QString help = CommandLine::helpText();
    EXPECT_TRUE(help.startsWith(QStringLiteral("Usage: tavrin [ACTION]\n")));
    for (const CommandLine::Action &action : CommandLine::actions()) {
        // The spaces on both sides make the whole option match; a longer option that merely begins
        // with the same letters would not pass.
        EXPECT_TRUE(help.contains(QStringLiteral("  ") + action.option + QLatin1Char(' ')))
            << action.option.toStdString();
        EXPECT_TRUE(help.contains(action.help)) << action.option.toStdString();
        EXPECT_TRUE(CommandLine::isActionCommand(action.command));
    }
    // Adding an action fails here until the number is raised, a reminder to give it a case in the
    // table above too.
    EXPECT_EQ(CommandLine::actions().size(), 6u);
    EXPECT_TRUE(CommandLine::isActionCommand(SingleInstance::openSettingsCommand));
    EXPECT_FALSE(CommandLine::isActionCommand("quit"));
    EXPECT_FALSE(CommandLine::isActionCommand(""));
    // The check takes the bare word, so the option's spelling with dashes is refused.
    EXPECT_FALSE(CommandLine::isActionCommand("--show-omnibar"));
}

} // namespace
