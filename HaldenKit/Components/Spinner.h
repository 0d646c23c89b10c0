#pragma once

#include "HaldenKit/Theme/ThemeClient.h"

#include <QWidget>

class QVariantAnimation;

namespace HUI {

enum class SpinnerSize { small, medium, large };

double spinnerDiameter(SpinnerSize size, const Theme &theme);
double spinnerStrokeWidth(SpinnerSize size, const Theme &theme);
// One turn: motion.duration.ms1000, or 1000 ms when the theme sets it to zero or below (a
// looping animation of no length would never turn and keep the event loop spinning).
int spinnerPeriodMs(const Theme &theme);
// The angle Spinner::paintSpinner draws for angleDegrees when it blits: its frames come in
// steps, and every angle within one step draws the same pixels. In [0, 360).
double spinnerStepAngle(double angleDegrees);

// The indeterminate activity indicator: a faint full ring under a quarter arc that turns
// endlessly. With delay() it takes no space until motion.duration.ms1000 has passed after it
// first came on screen, then fades in. One accessible busy progress element named by its label.
//
//     auto *spinner = new HUI::Spinner;
//     spinner->size(HUI::SpinnerSize::small).delay();
class Spinner
    : public QWidget
    , public ThemeClient
{
    Q_OBJECT
public:
    explicit Spinner(QWidget *parent = nullptr);

    using QWidget::size;
    Spinner &size(SpinnerSize size);
    Spinner &delay(bool shouldDelay = true);
    // Used verbatim, also when empty.
    Spinner &accessibilityLabel(const QString &label);

    SpinnerSize spinnerSize() const { return sizeCase; }
    QString srText() const { return label; }
    // Whether the spinner may be drawn (at once, or once the delay has passed).
    bool isShown() const { return shown; }
    // The turn (degrees 0 → 360, endless); started when the spinner is shown.
    QVariantAnimation *rotation() const { return turn; }
    double angle() const;

    // Draws the ring and arc in a diameter × diameter square at its top-left corner; the avatar
    // paints its loading state with it.
    static void paintSpinner(QPainter &painter, const QRectF &square, const Theme &theme,
        SpinnerSize size, double angleDegrees);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void themeChanged() override;

private:
    void appear(bool fade);

    SpinnerSize sizeCase = SpinnerSize::medium;
    QString label = QStringLiteral("Loading");
    bool shouldDelay = false;
    bool appeared = false;
    bool shown = false;
    double opacity = 1;
    QVariantAnimation *turn;
    QVariantAnimation *fadeIn;
};

} // namespace HUI
