#pragma once

#include "HaldenKit/Testing/DiagnosticBox.h"

namespace HUI {

class StyleTest;
class Text;

// The theme's fgColor.onEmphasis as numbers ("Color RGB: 1.00, 1.00, 1.00") above a StyleTest
// chip drawn in it, so the colour delivered can be read beside text drawn in it.
class DebugTest : public DiagnosticBox
{
    Q_OBJECT
public:
    explicit DebugTest(const QString &label, QWidget *parent = nullptr);

    // Red, green and blue of color with two decimals; "unknown" for the clear colour, which
    // has no components.
    static QString colorString(const Color &color);

    Text *readout() const { return readoutText; }
    StyleTest *chip() const { return chipView; }

protected:
    void themeChanged() override;

private:
    Text *readoutText;
    StyleTest *chipView;
};

} // namespace HUI
