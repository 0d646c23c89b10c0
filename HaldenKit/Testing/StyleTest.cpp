/*
 * Reads both colours from the theme in themeChanged(), which the constructor calls too.
 */
#include "HaldenKit/Testing/StyleTest.h"

namespace HUI {

StyleTest::StyleTest(const QString &label, QWidget *parent) : HardcodedTest(label, parent)
{
    themeChanged();
}

void StyleTest::themeChanged()
{
    setColors(theme().fgColor.onEmphasis, theme().bgColor.accent.emphasis);
}

} // namespace HUI
