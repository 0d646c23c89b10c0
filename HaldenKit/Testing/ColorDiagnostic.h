#pragma once

#include "HaldenKit/Testing/DiagnosticBox.h"

namespace HUI {

// The eight ways of making white of the automated colour test, by eye: per way a row of a
// tinted star, the word "TEXT" with an arrow and a circle, each on its own blue tile, under the
// colour scheme and the theme's dark flag. Row 1 follows the theme; rows 2 to 8 are fixed.
class ColorDiagnostic : public DiagnosticBox
{
    Q_OBJECT
public:
    explicit ColorDiagnostic(QWidget *parent = nullptr);

    // The chips of each row, in order.
    QList<DiagnosticBox *> rows() const { return rowChips; }

protected:
    void themeChanged() override;

private:
    void build();
    QWidget *testRow(const QString &label, const Color &color, const QString &colorDesc);

    QList<DiagnosticBox *> rowChips;
};

} // namespace HUI
