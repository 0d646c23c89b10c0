#include "HaldenKit/Components/ProgressBar.h"

#include "HaldenKit/Components/AccessibleElement.h"
#include "HaldenKit/Components/Surface.h"
#include "HaldenKit/Theme/BaseSize.h"
#include "HaldenKit/Theme/ReduceMotion.h"

#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace HUI {

namespace {
constexpr int fillMs = 300;
} // namespace

double progressBarHeight(ProgressBarSize size)
{
    switch (size) {
    case ProgressBarSize::small:
        return 5;
    case ProgressBarSize::default_:
        return BaseSize::s8;
    case ProgressBarSize::large:
        return 10;
    }
    return BaseSize::s8;
}

Color progressBarColor(ProgressBarVariant variant, const Theme &theme)
{
    const auto &bg = theme.components.progressBar.bgColor;
    switch (variant) {
    case ProgressBarVariant::success:
        return bg.success;
    case ProgressBarVariant::accent:
        return bg.accent;
    case ProgressBarVariant::danger:
        return bg.danger;
    case ProgressBarVariant::severe:
        return bg.severe;
    case ProgressBarVariant::attention:
        return bg.attention;
    case ProgressBarVariant::neutral:
        return bg.neutral;
    }
    return bg.success;
}

double clampProgress(double value)
{
    if (std::isnan(value)) {
        return 0;
    }
    return std::min(std::max(value, 0.0), 100.0);
}

double progressPercent(double progress, double total)
{
    return clampProgress(total > 0 ? progress / total * 100 : 0);
}

QString progressValueText(double value)
{
    return QString::number(qint64(std::trunc(clampProgress(value)))) + QLatin1Char('%');
}

ProgressBar::ProgressBar(double value, QWidget *parent)
    : QWidget(parent)
    , ThemeClient(this)
    , percent(clampProgress(value))
    , fill(new QVariantAnimation(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    fill->setDuration(fillMs);
    fill->setEasingCurve(QEasingCurve::InOutQuad);
    connect(fill, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    describeAccessible(this,
        {.role = QAccessible::ProgressBar,
            .name = [] { return QStringLiteral("Progress"); },
            .value = [this] { return std::optional<double>(double(qint64(std::trunc(percent)))); },
            .valueText = [this] { return progressValueText(percent); }});
}

ProgressBar::ProgressBar(double progress, double total, QWidget *parent)
    : ProgressBar(progressPercent(progress, total), parent)
{
}

ProgressBar &ProgressBar::barSize(ProgressBarSize size)
{
    sizeCase = size;
    updateGeometry();
    update();
    return *this;
}

ProgressBar &ProgressBar::variant(ProgressBarVariant variant)
{
    variantCase = variant;
    update();
    return *this;
}

ProgressBar &ProgressBar::inline_(bool value)
{
    inlineFlag = value;
    return *this;
}

void ProgressBar::setProgress(double value)
{
    store(clampProgress(value));
}

void ProgressBar::setProgress(double progress, double total)
{
    store(progressPercent(progress, total));
}

void ProgressBar::store(double newPercent)
{
    const double from = shownFraction();
    percent = newPercent;
    fill->stop();
    if (!isVisible() || animationsFrozen()) {
        update();
        return;
    }
    fill->setStartValue(from);
    fill->setEndValue(percent / 100);
    fill->start();
}

double ProgressBar::shownFraction() const
{
    if (fill->state() == QAbstractAnimation::Running) {
        return fill->currentValue().toDouble();
    }
    return percent / 100;
}

QSize ProgressBar::sizeHint() const
{
    return {100, int(std::ceil(progressBarHeight(sizeCase)))};
}

QSize ProgressBar::minimumSizeHint() const
{
    return {0, sizeHint().height()};
}

void ProgressBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme &current = theme();
    const double height = progressBarHeight(sizeCase);
    const double radius = current.size().borderRadius.small;
    const QRectF track(0, (this->height() - height) / 2, width(), height);
    Surface {current.components.progressBar.track.bgColor,
        current.components.progressBar.track.borderColor, current.size().borderWidth.thin, radius}
        .paint(painter, track);
    const double fillWidth = track.width() * shownFraction();
    if (fillWidth > 0) {
        Surface {progressBarColor(variantCase, current), Color::clear(), 0, radius}.paint(
            painter, QRectF(track.left(), track.top(), fillWidth, height));
    }
}

} // namespace HUI
