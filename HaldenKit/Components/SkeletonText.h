#pragma once

#include "HaldenKit/Theme/ThemeClient.h"

#include <QRectF>
#include <QWidget>

#include <optional>
#include <vector>

class QVariantAnimation;

namespace HUI {

enum class SkeletonTextSize {
    display,
    titleLarge,
    titleMedium,
    titleSmall,
    subtitle,
    bodyLarge,
    bodyMedium,
    bodySmall
};

// A bar is as tall as the type size's font size (not its line box).
double skeletonLineHeight(SkeletonTextSize size, const Theme &theme);
double skeletonLineCornerRadius(SkeletonTextSize size, const Theme &theme);

// The bars of a block of lines in a widget of width `width`: every bar but the last fills the
// block; the last of two or more is min(width, 0.65 × maxWidth) when there is a cap.
std::vector<QRectF> skeletonTextBars(
    int lines, std::optional<double> maxWidth, double width, double lineHeight, double lineSpacing);

// Pulse opacity at `progress` into a 2 s cycle (0 ≤ progress < 2): 0.4 → 0.8 → 0.4, eased.
double skeletonPulseOpacity(double progress);

// Lines of text not loaded yet: bars in components.skeletonLoader.bgColor that pulse between
// 0.4 and 0.8 while on screen, still at 0.6 when the desktop asks for reduced motion.
// The widget is at most maxWidth wide and fills the width offered below that.
//
//     auto *placeholder = new HUI::SkeletonText;
//     placeholder->size(HUI::SkeletonTextSize::bodySmall).lines(3).maxWidth(200);
class SkeletonText
    : public QWidget
    , public ThemeClient
{
    Q_OBJECT
public:
    explicit SkeletonText(QWidget *parent = nullptr);

    using QWidget::size;
    SkeletonText &size(SkeletonTextSize size);
    // At least one line.
    SkeletonText &lines(int count);
    SkeletonText &maxWidth(std::optional<double> width);

    SkeletonTextSize textSize() const { return sizeCase; }
    int lineCount() const { return count; }
    std::optional<double> maximumBlockWidth() const { return cap; }
    // What the bars are drawn at now: 0.6 with reduced motion, else the pulse state.
    double currentOpacity() const;
    QVariantAnimation *pulse() const { return pulseAnimation; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void themeChanged() override;

private:
    void configurationChanged();
    void motionSettingChanged();

    SkeletonTextSize sizeCase = SkeletonTextSize::bodyMedium;
    int count = 1;
    std::optional<double> cap;
    QVariantAnimation *pulseAnimation;
};

} // namespace HUI
