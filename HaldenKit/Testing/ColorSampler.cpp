/*
 * Renders a widget into an image, reads one pixel of it and measures how far that colour lies from
 * another. The image from renderView goes to sampleColor, and the colour found there to
 * colorDistance or colorsMatch. A failure travels along the same path as a null image and then an
 * empty optional.
 */
#include "HaldenKit/Testing/ColorSampler.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLayout>
#include <QPainter>
#include <QWidget>

#include <cmath>
#include <limits>

namespace {

// The range is tested before the cast because converting a double that int cannot hold is
// undefined. 50.9 gives 50, and -0.5 gives 0, which sampleColor accepts as the first pixel.
std::optional<int> pixelIndex(double coordinate)
{
    if (!std::isfinite(coordinate)) {
        return std::nullopt;
    }
    const double truncated = std::trunc(coordinate);
    if (truncated < double(std::numeric_limits<int>::min())
        || truncated > double(std::numeric_limits<int>::max())) {
        return std::nullopt;
    }
    return int(truncated);
}

// Truncating the 16-bit channel exactly: a float product can land just under a whole number
// (254/255 × 255 = 253.99…) and lose one step.
int eightBit(quint16 channel)
{
    // An 8-bit 254 widens to 254 × 257 = 65278, and 65278 × 255 / 65535 is 254 again. The largest
    // product, 65535 × 255, still fits in 32 bits.
    return int(quint32(channel) * 255 / 65535);
}

void activateLayouts(QWidget &widget)
{
    // Only the view's own subtree: other widgets' pending layouts wait for the event loop.
    QCoreApplication::sendPostedEvents(&widget, QEvent::LayoutRequest);
    for (QWidget *child : widget.findChildren<QWidget *>()) {
        QCoreApplication::sendPostedEvents(child, QEvent::LayoutRequest);
    }
    if (QLayout *layout = widget.layout()) {
        layout->activate();
    }
}

} // namespace

QString ColorSampler::ColorTestResult::rgbString(const QColor &color)
{
    if (!color.isValid()) {
        return QStringLiteral("QColor(Invalid)");
    }
    const QRgba64 rgb = color.toRgb().rgba64();
    return QStringLiteral("#%1%2%3")
        .arg(eightBit(rgb.red()), 2, 16, QLatin1Char('0'))
        .arg(eightBit(rgb.green()), 2, 16, QLatin1Char('0'))
        .arg(eightBit(rgb.blue()), 2, 16, QLatin1Char('0'))
        .toUpper();
}

QString ColorSampler::ColorTestResult::description() const
{
    return (matches ? QStringLiteral("✅ PASS") : QStringLiteral("❌ FAIL")) + QLatin1Char(' ')
        + testName + QStringLiteral(" [") + elementType + QStringLiteral("] - Expected: ")
        + rgbString(expectedColor) + QStringLiteral(", Actual: ")
        + (actualColor ? rgbString(*actualColor) : QStringLiteral("none"))
        + QStringLiteral(", Distance: ")
        // Not printf: "%.2f" follows LC_NUMERIC and writes "0,00" under a comma locale.
        + QString::number(colorDistance, 'f', 2);
}

QImage ColorSampler::renderView(QWidget &view, QSizeF size)
{
    const QSize pixels(qRound(size.width()), qRound(size.height()));
    if (pixels.isEmpty()) {
        return {};
    }
    // Taken before show(), so that a view already visible is not hidden at the end.
    const bool wasVisible = view.isVisible();
    if (!wasVisible) {
        view.setAttribute(Qt::WA_DontShowOnScreen);
    }
    view.setGeometry(QRect(QPoint(0, 0), pixels));
    view.show();
    activateLayouts(view);
    // The first layout pass can change the view's size, so the wanted size is set again and laid
    // out once more.
    view.resize(pixels);
    activateLayouts(view);
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(1);
    // A new QImage has uninitialised pixels; cleared, a spot the view does not paint reads as
    // transparent.
    image.fill(Qt::transparent);
    view.render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    if (!wasVisible) {
        view.hide();
    }
    return image;
}

std::optional<QColor> ColorSampler::sampleColor(const QImage &image, QPointF point)
{
    const std::optional<int> x = pixelIndex(point.x());
    const std::optional<int> y = pixelIndex(point.y());
    if (image.isNull() || !x || !y || *x < 0 || *y < 0 || *x >= image.width()
        || *y >= image.height()) {
        return std::nullopt;
    }
    return image.pixelColor(*x, *y);
}

double ColorSampler::colorDistance(const QColor &a, const QColor &b)
{
    if (!a.isValid() || !b.isValid()) {
        // Above the default tolerance of 0.1, so an invalid colour does not match there; a
        // tolerance of 1 or more would accept it.
        return 1.0;
    }
    const QColor p = a.toRgb();
    const QColor q = b.toRgb();
    const double dr = p.redF() - q.redF();
    const double dg = p.greenF() - q.greenF();
    const double db = p.blueF() - q.blueF();
    return std::sqrt(dr * dr + dg * dg + db * db);
}

bool ColorSampler::colorsMatch(const QColor &a, const QColor &b, double tolerance)
{
    // A grey 0.1 below white in each channel is √0.03 ≈ 0.17 away, so it misses a tolerance of
    // 0.15 although no single channel does.
    return colorDistance(a, b) <= tolerance;
}
