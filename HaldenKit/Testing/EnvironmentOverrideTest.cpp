/*
 * Draws the same chips in five sections that differ in the colour scheme put on the sample.
 * build() creates a title, a status line and the sections from a table; a theme change deletes
 * them all and builds them anew, so pointers to the children do not outlive it. sectionTitles()
 * and statusLine() read the texts back by object name, which ties them to the names build() sets.
 */
#include "HaldenKit/Testing/EnvironmentOverrideTest.h"

#include "HaldenKit/Components/Divider.h"
#include "HaldenKit/Components/Text.h"
#include "HaldenKit/Testing/DiagnosticStyle.h"
#include "HaldenKit/Theme/ThemeEnvironment.h"

#include <QBoxLayout>

#include <optional>

namespace HUI {

namespace {

QString schemeWord(bool dark)
{
    return dark ? QStringLiteral("dark") : QStringLiteral("light");
}

} // namespace

EnvironmentOverrideTest::EnvironmentOverrideTest(QWidget *parent)
    : DiagnosticBox(Direction::column, parent)
{
    fill(DiagnosticStyle::gray().opacity(0.2))
        .radius(8)
        .padding(DiagnosticStyle::padding)
        .spacing(20);
    build();
}

void EnvironmentOverrideTest::themeChanged()
{
    // Every text and colour is computed from the environment, as a fresh evaluation would.
    clearContents();
    build();
}

// The two colours are read from this widget's theme and passed as values, before a scheme is put
// on the sample.
QWidget *EnvironmentOverrideTest::testButton(const QString &label)
{
    DiagnosticBox *sample
        = sampleChips(label, theme().fgColor.onEmphasis, theme().bgColor.accent.emphasis);
    sampleWidgets << sample;
    return sample;
}

void EnvironmentOverrideTest::build()
{
    // On a rebuild the old entries point to widgets that clearContents() has already deleted.
    sampleWidgets.clear();
    const bool dark = theme().isDark;
    auto *title = new Text(QStringLiteral("Environment Override Test"));
    title->font(DiagnosticStyle::headline());
    add(title);
    // The scheme and the theme are read separately because they can disagree, as in
    // "colorScheme=dark, theme.isDark=false".
    auto *status = new Text(QStringLiteral("Current: colorScheme=")
        + schemeWord(colorScheme() == ColorScheme::dark) + QStringLiteral(", theme.isDark=")
        + (dark ? QStringLiteral("true") : QStringLiteral("false")));
    status->setObjectName(QStringLiteral("status"));
    status->font(DiagnosticStyle::caption());
    add(status);

    // Follows the theme, not the current scheme: under a dark theme tests 2, 3 and 5 use dark and
    // test 4 light; under a light theme tests 2, 4 and 5 use light.
    const ColorScheme matching = dark ? ColorScheme::dark : ColorScheme::light;
    const struct
    {
        QString title;
        QString label;
        std::optional<ColorScheme> scheme;
    } sections[] = {
        {QStringLiteral("Test 1: No environment override (broken case)"),
            QStringLiteral("NO OVERRIDE"), std::nullopt},
        {QStringLiteral("Test 2: Force colorScheme=") + schemeWord(dark)
                + QStringLiteral(" (to match theme)"),
            QStringLiteral("FORCED MATCH"), matching},
        {QStringLiteral("Test 3: Force colorScheme=dark (explicit)"), QStringLiteral("FORCED DARK"),
            ColorScheme::dark},
        {QStringLiteral("Test 4: Force colorScheme=light (explicit)"),
            QStringLiteral("FORCED LIGHT"), ColorScheme::light},
        {QStringLiteral("Test 5: HUI::withColorScheme(sample, ") + schemeWord(dark)
                + QStringLiteral(")"),
            QStringLiteral("ENV MODIFIER"), matching},
    };
    for (const auto &section : sections) {
        // Added through the layout because add() would align it to the left at its natural width;
        // without an alignment it spans the box.
        contents()->addWidget(new Divider);
        auto *column = new DiagnosticBox(Direction::column);
        column->spacing(8);
        auto *heading = new Text(section.title);
        heading->setObjectName(QStringLiteral("section"));
        heading->font(DiagnosticStyle::caption()).foregroundColor(DiagnosticStyle::secondary(this));
        column->add(heading);
        QWidget *sample = testButton(section.label);
        column->contents()->addWidget(sample);
        // An empty scheme leaves the sample to inherit its surroundings. The override goes on the
        // sample alone, so the heading above it is not affected.
        if (section.scheme) {
            withColorScheme(sample, section.scheme);
        }
        contents()->addWidget(column);
    }
}

QStringList EnvironmentOverrideTest::sectionTitles() const
{
    QStringList titles;
    // The headings sit inside the section boxes, which findChildren() reaches because it searches
    // recursively by default.
    for (const Text *text : findChildren<Text *>(QStringLiteral("section"))) {
        titles << text->text();
    }
    return titles;
}

QString EnvironmentOverrideTest::statusLine() const
{
    const Text *status = findChild<Text *>(QStringLiteral("status"));
    return status ? status->text() : QString();
}

} // namespace HUI
