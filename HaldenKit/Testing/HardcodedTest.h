#pragma once

#include "HaldenKit/Testing/DiagnosticBox.h"

namespace HUI {

class Text;

// A label in the standard white on the standard blue, 20 px, padded 8/16/8/16 and rounded to
// 8: no theme token, so it looks the same under every theme.
class HardcodedTest : public DiagnosticBox
{
    Q_OBJECT
public:
    explicit HardcodedTest(const QString &label, QWidget *parent = nullptr);

    Text *text() const { return labelText; }

protected:
    // The chip in its two colours; StyleTest takes them from the theme.
    void setColors(const Color &foreground, const Color &background);

private:
    Text *labelText;
};

} // namespace HUI
