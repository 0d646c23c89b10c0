/*
 * Builds a chip from one Text in a row box with a fixed font, padding and radius. The constructor
 * colours it through setColors(), which a subclass can call again to replace both colours
 * together.
 */
#include "HaldenKit/Testing/HardcodedTest.h"

#include "HaldenKit/Components/Text.h"
#include "HaldenKit/Testing/DiagnosticStyle.h"

namespace HUI {

HardcodedTest::HardcodedTest(const QString &label, QWidget *parent)
    : DiagnosticBox(Direction::row, parent), labelText(new Text(label))
{
    labelText->font(DiagnosticStyle::system(20));
    padding(8, 16, 8, 16).radius(8).add(labelText);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setColors(DiagnosticStyle::white(), DiagnosticStyle::blue());
}

void HardcodedTest::setColors(const Color &foreground, const Color &background)
{
    labelText->foregroundColor(foreground);
    fill(background);
}

} // namespace HUI
