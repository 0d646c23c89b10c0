#pragma once

#include "HaldenKit/Testing/DiagnosticBox.h"

namespace HUI {

// White content on accent backgrounds, for judging legibility by eye: per row a label in a
// 200-wide column and two swatches of the background, one with a white star and "ICON", one
// with "TEXT" and a white arrow. Rows 1 and 2 are the theme's accent muted and emphasis, rows 3
// to 8 fixed blues from pure blue to almost white. No background of its own.
class ContrastTest : public DiagnosticBox
{
    Q_OBJECT
public:
    explicit ContrastTest(QWidget *parent = nullptr);

    struct Row
    {
        QString label;
        Color background;
    };
    static std::vector<Row> rows(const Theme &theme);
    // The two swatches of each row, in order.
    QList<DiagnosticBox *> swatches() const { return swatchBoxes; }

protected:
    void themeChanged() override;

private:
    void build();
    QWidget *testRow(const QString &label, const Color &bgColor, const Color &textColor);

    QList<DiagnosticBox *> swatchBoxes;
};

} // namespace HUI
