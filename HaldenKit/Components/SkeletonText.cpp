#include "HaldenKit/Components/SkeletonText.h"

#include "HaldenKit/Components/Surface.h"
#include "HaldenKit/Theme/EasingToken.h"
#include "HaldenKit/Theme/ReduceMotion.h"

#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace HUI {

namespace {
constexpr double restingOpacity = 0.4;
constexpr double pulseOpacity = 0.8;
constexpr double stillOpacity = 0.6;
constexpr double lastLineRatio = 0.65;
constexpr int swingMs = 1000;
} // namespace

double skeletonLineHeight(SkeletonTextSize size, const Theme &theme)
{
    const TypographyTokens &type = theme.typography();
    switch (size) {
    case SkeletonTextSize::display:
        return type.display().size;
    case SkeletonTextSize::titleLarge:
        return type.titleLarge().size;
    case SkeletonTextSize::titleMedium:
        return type.titleMedium().size;
    case SkeletonTextSize::titleSmall:
        return type.titleSmall().size;
    case SkeletonTextSize::subtitle:
        return type.subtitle().size;
    case SkeletonTextSize::bodyLarge:
        return type.bodyLarge().size;
    case SkeletonTextSize::bodyMedium:
        return type.bodyMedium().size;
    case SkeletonTextSize::bodySmall:
        return type.bodySmall().size;
    }
    return type.bodyMedium().size;
}

double skeletonLineCornerRadius(SkeletonTextSize size, const Theme &theme)
{
    const bool large = size == SkeletonTextSize::display || size == SkeletonTextSize::titleLarge;
    return large ? theme.size().borderRadius.medium : theme.size().borderRadius.small;
}

std::vector<QRectF> skeletonTextBars(
    int lines, std::optional<double> maxWidth, double width, double lineHeight, double lineSpacing)
{
    lines = std::max(1, lines);
    const double block = maxWidth ? std::min(width, *maxWidth) : width;
    std::vector<QRectF> bars;
    bars.reserve(size_t(lines));
    for (int i = 0; i < lines; ++i) {
        double barWidth = block;
        if (lines > 1 && i == lines - 1 && maxWidth) {
            barWidth = std::min(block, *maxWidth * lastLineRatio);
        }
        bars.emplace_back(0, i * (lineHeight + lineSpacing), barWidth, lineHeight);
    }
    return bars;
}

double skeletonPulseOpacity(double progress)
{
    static const QEasingCurve curve = EasingToken(0.42, 0, 0.58, 1).easingCurve();
    const double swing = progress < 1 ? progress : 2 - progress;
    return restingOpacity + (pulseOpacity - restingOpacity) * curve.valueForProgress(swing);
}

SkeletonText::SkeletonText(QWidget *parent)
    : QWidget(parent), ThemeClient(this), pulseAnimation(new QVariantAnimation(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // One autoreversing swing up and down is one loop of 2 s.
    pulseAnimation->setStartValue(0.0);
    pulseAnimation->setEndValue(2.0);
    pulseAnimation->setDuration(2 * swingMs);
    pulseAnimation->setLoopCount(-1);
    connect(pulseAnimation, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    connect(&ReduceMotionNotifier::shared(), &ReduceMotionNotifier::changed, this,
        &SkeletonText::motionSettingChanged);
    configurationChanged();
}

SkeletonText &SkeletonText::size(SkeletonTextSize size)
{
    sizeCase = size;
    configurationChanged();
    return *this;
}

SkeletonText &SkeletonText::lines(int value)
{
    count = std::max(1, value);
    configurationChanged();
    return *this;
}

SkeletonText &SkeletonText::maxWidth(std::optional<double> width)
{
    cap = width;
    configurationChanged();
    return *this;
}

double SkeletonText::currentOpacity() const
{
    if (reduceMotion()) {
        return stillOpacity;
    }
    if (pulseAnimation->state() == QAbstractAnimation::Stopped) {
        return restingOpacity;
    }
    return skeletonPulseOpacity(pulseAnimation->currentValue().toDouble());
}

QSize SkeletonText::sizeHint() const
{
    const double lineHeight = skeletonLineHeight(sizeCase, theme());
    const double height = count * lineHeight + (count - 1) * theme().spacing().xxsmall;
    return {int(std::ceil(cap.value_or(0))), int(std::ceil(height))};
}

QSize SkeletonText::minimumSizeHint() const
{
    return {0, sizeHint().height()};
}

void SkeletonText::configurationChanged()
{
    setMaximumWidth(cap ? int(std::ceil(*cap)) : QWIDGETSIZE_MAX);
    updateGeometry();
    update();
}

void SkeletonText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(currentOpacity());
    const Surface bar {theme().components.skeletonLoader.bgColor, Color::clear(), 0,
        skeletonLineCornerRadius(sizeCase, theme())};
    for (const QRectF &rect : skeletonTextBars(count, cap, width(),
             skeletonLineHeight(sizeCase, theme()), theme().spacing().xxsmall)) {
        bar.paint(painter, rect);
    }
}

void SkeletonText::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Decided once per appearance: a bar that came on screen with reduced motion stays at
    // rest until it comes on screen again.
    if (!reduceMotion() && !animationsFrozen()) {
        pulseAnimation->start();
    }
}

void SkeletonText::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    pulseAnimation->stop();
}

void SkeletonText::motionSettingChanged()
{
    // Reduced motion draws a still bar; pausing spares the repaints and resumes the pulse
    // where it stood when motion comes back.
    if (reduceMotion() && pulseAnimation->state() == QAbstractAnimation::Running) {
        pulseAnimation->pause();
    } else if (!reduceMotion() && pulseAnimation->state() == QAbstractAnimation::Paused) {
        pulseAnimation->resume();
    }
    update();
}

void SkeletonText::themeChanged()
{
    updateGeometry();
}

} // namespace HUI
