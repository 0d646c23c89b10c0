/*
 * Shows a theme colour as numbers above a chip and rewrites the numbers on each theme change.
 */
#include "HaldenKit/Testing/DebugTest.h"

#include "HaldenKit/Components/Text.h"
#include "HaldenKit/Testing/DiagnosticStyle.h"
#include "HaldenKit/Testing/StyleTest.h"

namespace HUI {

DebugTest::DebugTest(const QString &label, QWidget *parent)
    : DiagnosticBox(Direction::column, parent)
    , readoutText(new Text)
    , chipView(new StyleTest(label))
{
    spacing(4).centred();
    readoutText->font(DiagnosticStyle::caption2());
    add(readoutText).add(chipView);
    // Fills the readout for the first time, so it has to run after readoutText is created.
    themeChanged();
}

QString DebugTest::colorString(const Color &color)
{
    if (color.isClear()) {
        return QStringLiteral("unknown");
    }
    // Two fixed decimals keep the readout even: 0.5 reads 0.50 and 0.196 reads 0.20.
    return QStringList {QString::number(color.red(), 'f', 2),
        QString::number(color.green(), 'f', 2), QString::number(color.blue(), 'f', 2)}
        .join(QStringLiteral(", "));
}

void DebugTest::themeChanged()
{
    readoutText->setText(QStringLiteral("Color RGB: ") + colorString(theme().fgColor.onEmphasis));
}

} // namespace HUI
