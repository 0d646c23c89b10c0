/*
 * Builds the two dropdowns and the small painted samples inside them. A sample holds a callable
 * instead of a value and calls it on each paint, so the one in the closed control follows the
 * binding while those in the option rows return a captured constant. Nothing here listens to the
 * session: whoever changes the value behind a binding has to call refresh(), which notifies the
 * binding and repaints the samples.
 */
#include "app/screenshot/EditorPickers.h"

#include "HaldenKit/Components/SelectV2.h"
#include "HaldenKit/Components/Text.h"
#include "HaldenKit/Theme/Spacing.h"
#include "HaldenKit/Theme/Theme.h"
#include "app/screenshot/ScreenshotPalette.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace {
// The row starts without a parent, so the caller has to hand it to an owner. Adding the sample and
// the text to its layout makes them the row's children, and they are deleted with it.
QWidget *optionRow(QWidget *sample, const QString &label)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(int(Spacing::small));
    layout->addWidget(sample);
    auto *text = new HUI::Text(label);
    text->size(HUI::TextSize::bodySmall).variant(HUI::TextVariant::default_);
    layout->addWidget(text);
    layout->addStretch(1);
    return row;
}
} // namespace

QString colorName(const QColor &color)
{
    // Names pair with availableColors() by index, so both lists must keep the same order. The loop
    // stops at the shorter one: an eleventh palette colour would come out as "Color".
    static const QStringList names {QStringLiteral("Red"), QStringLiteral("Orange"),
        QStringLiteral("Yellow"), QStringLiteral("Green"), QStringLiteral("Blue"),
        QStringLiteral("Purple"), QStringLiteral("Pink"), QStringLiteral("Black"),
        QStringLiteral("White"), QStringLiteral("Gray")};
    const QList<QColor> &palette = ScreenshotPalette::availableColors();
    for (int i = 0; i < palette.size() && i < names.size(); ++i) {
        if (palette[i] == color) {
            return names[i];
        }
    }
    return QStringLiteral("Color");
}

ColorCircle::ColorCircle(std::function<QColor()> color, QWidget *parent)
    : QWidget(parent), ThemeClient(this), color(std::move(color))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize ColorCircle::sizeHint() const
{
    // Rounded up so that a fractional text size is not cut off: 13.5 gives a 14 × 14 widget, in
    // which paintEvent centres a 13.5 circle with 0.25 to spare on each side.
    const int d = qCeil(theme().typography().bodyMedium().size);
    return {d, d};
}

void ColorCircle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal d = theme().typography().bodyMedium().size;
    const QRectF box(QPointF(0, 0) + QPointF(width() - d, height() - d) / 2, QSizeF(d, d));
    painter.setPen(Qt::NoPen);
    painter.setBrush(color());
    painter.drawEllipse(box);
    const qreal line = theme().size().borderWidth.thin;
    painter.setPen(QPen(theme().borderColor.default_.toQColor(), line));
    painter.setBrush(Qt::NoBrush);
    // A pen is centred on its path, so the outline moves in by half its width. Without that its
    // outer half would fall outside the box and be clipped where the widget is no larger than the
    // circle.
    painter.drawEllipse(box.adjusted(line / 2, line / 2, -line / 2, -line / 2));
}

StrokeWidthPreview::StrokeWidthPreview(std::function<qreal()> width, std::function<QColor()> color,
    qreal previewWidth, QWidget *parent)
    : QWidget(parent)
    , ThemeClient(this)
    , width(std::move(width))
    , color(std::move(color))
    , previewWidth(previewWidth)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize StrokeWidthPreview::sizeHint() const
{
    const qreal minimum = theme().typography().bodyMedium().size;
    // Here width() calls the stored function, not QWidget::width(). A thin stroke still gets a
    // text-high widget, a thick one grows it: with a text size of 14, a stroke of 2 gives height
    // 14 and one of 16 gives 16.
    return {qCeil(previewWidth), qCeil(std::max(minimum, width()))};
}

void StrokeWidthPreview::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal w = width();
    // The member named width hides the widget's own width(), hence the qualified call. The bar is
    // centred both ways: a stroke of 3 in a height of 14 starts at 5.5.
    const QRectF bar((QWidget::width() - previewWidth) / 2, (height() - w) / 2, previewWidth, w);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color());
    painter.drawRoundedRect(bar, w / 2, w / 2);
    const qreal line = theme().size().borderWidth.thin;
    painter.setPen(QPen(theme().borderColor.default_.toQColor(), line));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(bar, w / 2, w / 2);
}

ColorSelectDropdown::ColorSelectDropdown(
    HUI::Binding<QColor> selectedColor, const QList<QColor> &availableColors, QWidget *parent)
    : QWidget(parent), selected(selectedColor)
{
    setObjectName(QStringLiteral("ColorSelectDropdown"));
    HUI::SelectV2<QColor> select(
        selected, new ColorCircle([binding = selected] { return binding.get(); }));
    // Each row's sample captures its own copy of the colour, because it paints long after the loop
    // has ended.
    for (const QColor &color : availableColors) {
        select.option(
            color, optionRow(new ColorCircle([color] { return color; }), colorName(color)));
    }
    select.size(HUI::SelectSize::small);
    core = select.widget();
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(core);
    core->setAccessibleName(QStringLiteral("Color"));
}

void ColorSelectDropdown::refresh()
{
    selected.notifyChanged();
    core->update();
    for (QWidget *child : core->findChildren<ColorCircle *>()) {
        child->update();
    }
}

StrokeWidthSelectDropdown::StrokeWidthSelectDropdown(HUI::Binding<qreal> selectedWidth,
    std::function<QColor()> color, const QList<qreal> &availableWidths, QWidget *parent)
    : QWidget(parent), selected(selectedWidth)
{
    setObjectName(QStringLiteral("StrokeWidthSelectDropdown"));
    // The colour callable goes to each sample as well, so the bars are drawn in whatever colour it
    // returns at paint time. The closed control's bar is 24 long, those in the rows 40.
    HUI::SelectV2<qreal> select(selected,
        new StrokeWidthPreview([binding = selected] { return binding.get(); }, color, 24));
    for (const qreal width : availableWidths) {
        select.option(width,
            optionRow(new StrokeWidthPreview([width] { return width; }, color, 40),
                QString::number(int(width)) + QStringLiteral(" pt")));
    }
    select.size(HUI::SelectSize::small).dropdownWidth(140);
    core = select.widget();
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(core);
    core->setAccessibleName(QStringLiteral("Stroke width"));
}

void StrokeWidthSelectDropdown::refresh()
{
    selected.notifyChanged();
    for (QWidget *child : core->findChildren<StrokeWidthPreview *>()) {
        // The size hint depends on the stroke, so the layout must ask for it again: going from 3
        // to 16 can need a taller sample, and update() alone would repaint at the old size.
        child->updateGeometry();
        child->update();
    }
    for (QWidget *child : core->findChildren<ColorCircle *>()) {
        child->update();
    }
}
