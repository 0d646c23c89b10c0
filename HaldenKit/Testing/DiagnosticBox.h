#pragma once

#include "HaldenKit/Theme/ThemedWidget.h"

#include <functional>

class QBoxLayout;

namespace HUI {

// The padded, filled and rounded box the colour diagnostics put around their samples: a row or
// column of children inside padding, over a fill read from the theme at paint time (or a fixed
// colour), clipped to a rounded rectangle or, with circle(), an ellipse.
class DiagnosticBox : public ThemedWidget
{
    Q_OBJECT
public:
    using Fill = std::function<Color(const Theme &)>;
    enum class Direction { row, column };

    explicit DiagnosticBox(Direction direction = Direction::row, QWidget *parent = nullptr);

    DiagnosticBox &fill(Color color);
    DiagnosticBox &fill(Fill fill);
    DiagnosticBox &radius(double radius);
    DiagnosticBox &circle();
    DiagnosticBox &padding(int top, int leading, int bottom, int trailing);
    DiagnosticBox &padding(int all) { return padding(all, all, all, all); }
    DiagnosticBox &spacing(int spacing);
    // Rows centre their children vertically; columns align them to the leading edge unless
    // centred.
    DiagnosticBox &centred(bool on = true);

    QBoxLayout *contents() const { return box; }
    DiagnosticBox &add(QWidget *child);
    // Deletes every child the layout holds (views that rebuild on a theme change).
    void clearContents();

    // Three chips as the colour views show a colour: a star with "IMG", the label with an
    // arrow, a 12-point circle with "SHAPE", each padded 8 on background with radius 4; the
    // star, label, arrow and circle in color, "IMG" and "SHAPE" in the default text colour.
    static DiagnosticBox *sampleChips(
        const QString &label, const Color &color, const Color &background);
    Color fillColor() const;

    // Samples are never squeezed below their natural size (an elided word would be a sample of
    // something else): a board too small for them scrolls.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QBoxLayout *box;
    Fill fillFor;
    double cornerRadius = 0;
    bool ellipse = false;
    bool centre = false;
};

} // namespace HUI
