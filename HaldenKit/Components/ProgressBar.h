#pragma once

#include "HaldenKit/Theme/ThemeClient.h"

#include <QWidget>

class QVariantAnimation;

namespace HUI {

enum class ProgressBarSize { small, default_, large };
enum class ProgressBarVariant { success, accent, danger, severe, attention, neutral };

double progressBarHeight(ProgressBarSize size);
Color progressBarColor(ProgressBarVariant variant, const Theme &theme);
// A percentage kept within 0…100; not-a-number stores 0 (it has no place on the bar).
double clampProgress(double percent);
// progress ÷ total × 100 when total > 0, else 0; then clamped.
double progressPercent(double progress, double total);
// The stored percentage truncated toward zero: "33%".
QString progressValueText(double percent);

// A determinate progress bar: a bordered track across the width offered and a fill from the
// leading edge; changes of the percentage animate over 0.3 s. One accessible progress element
// named "Progress" whose value reads as the whole percentage.
//
//     auto *bar = new HUI::ProgressBar(1, 6);
//     bar->variant(HUI::ProgressBarVariant::accent);
class ProgressBar
    : public QWidget
    , public ThemeClient
{
    Q_OBJECT
public:
    explicit ProgressBar(double percent = 0, QWidget *parent = nullptr);
    ProgressBar(double progress, double total, QWidget *parent = nullptr);

    ProgressBar &barSize(ProgressBarSize size);
    ProgressBar &variant(ProgressBarVariant variant);
    // Recorded only: an inline bar draws like any other.
    ProgressBar &inline_(bool isInline = true);

    void setProgress(double percent);
    void setProgress(double progress, double total);

    double progress() const { return percent; }
    // The fraction the fill is drawn at now (animating towards progress() ÷ 100).
    double shownFraction() const;
    ProgressBarSize size_() const { return sizeCase; }
    bool isInline() const { return inlineFlag; }
    QVariantAnimation *fillAnimation() const { return fill; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void store(double newPercent);

    double percent = 0;
    ProgressBarSize sizeCase = ProgressBarSize::default_;
    ProgressBarVariant variantCase = ProgressBarVariant::success;
    bool inlineFlag = false;
    QVariantAnimation *fill;
};

} // namespace HUI
