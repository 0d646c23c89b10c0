/*
 * Fills a column with a title, an environment line and one row for each colour that
 * AutomatedColorTest::colorPaths returns for the current theme. The constructor and themeChanged
 * both go through build, which reads the theme afresh and calls testRow per path. The rows are
 * never updated in place, so rowChips has to be refilled together with the contents.
 */
#include "HaldenKit/Testing/ColorDiagnostic.h"

#include "HaldenKit/Components/Text.h"
#include "HaldenKit/Testing/AutomatedColorTest.h"
#include "HaldenKit/Testing/DiagnosticStyle.h"

#include <QBoxLayout>

namespace HUI {

ColorDiagnostic::ColorDiagnostic(QWidget *parent) : DiagnosticBox(Direction::column, parent)
{
    fill(DiagnosticStyle::blue().opacity(0.3))
        .radius(8)
        .padding(DiagnosticStyle::padding)
        .spacing(20);
    build();
}

void ColorDiagnostic::themeChanged()
{
    // build only appends, so the old rows must go first or they would stay above the new ones.
    clearContents();
    build();
}

QWidget *ColorDiagnostic::testRow(
    const QString &label, const Color &color, const QString &colorDesc)
{
    const Color secondary = DiagnosticStyle::secondary(this);
    auto *row = new DiagnosticBox(Direction::column);
    row->spacing(4).padding(4, 0, 4, 0);
    auto *title = new Text(label);
    title->font(DiagnosticStyle::caption()).foregroundColor(secondary);
    row->add(title);
    DiagnosticBox *chips = sampleChips(QStringLiteral("TEXT"), color, DiagnosticStyle::blue());
    // Appended in the order build calls testRow, so the index of a chip box is also the index of
    // its path in colorPaths.
    rowChips << chips;
    row->contents()->addWidget(chips);
    auto *description = new Text(QLatin1Char('(') + colorDesc + QLatin1Char(')'));
    description->font(DiagnosticStyle::caption2()).foregroundColor(secondary);
    row->add(description);
    return row;
}

void ColorDiagnostic::build()
{
    rowChips.clear();
    auto *title = new Text(QStringLiteral("Color Diagnostic - Framework Component"));
    title->font(DiagnosticStyle::headline());
    add(title);
    // The scheme and the theme's own flag are read separately, so the line shows it when the two
    // disagree.
    auto *environment = new Text(QStringLiteral("Environment: colorScheme=")
        + (colorScheme() == ColorScheme::dark ? QStringLiteral("dark") : QStringLiteral("light"))
        + QStringLiteral(", theme.isDark=")
        + (theme().isDark ? QStringLiteral("true") : QStringLiteral("false")));
    environment->font(DiagnosticStyle::caption());
    environment->setObjectName(QStringLiteral("environment"));
    // The bottom padding in a box of its own: a text draws centred in its whole height.
    auto *padded = new DiagnosticBox;
    padded->padding(0, 0, 10, 0).add(environment);
    add(padded);
    for (const AutomatedColorTest::ColorPath &path : AutomatedColorTest::colorPaths(theme())) {
        contents()->addWidget(testRow(path.name, path.color, path.description));
    }
}

} // namespace HUI
