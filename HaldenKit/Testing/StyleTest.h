#pragma once

#include "HaldenKit/Testing/HardcodedTest.h"

namespace HUI {

// HardcodedTest in theme colours: fgColor.onEmphasis on bgColor.accent.emphasis, following the
// theme in effect.
class StyleTest : public HardcodedTest
{
    Q_OBJECT
public:
    explicit StyleTest(const QString &label, QWidget *parent = nullptr);

protected:
    void themeChanged() override;
};

} // namespace HUI
