/*
 * Arranges children in a QBoxLayout and paints a fill behind them. The setters return the box so
 * that calls can be chained; those for fill and shape request a repaint, the others act on the
 * layout. The fill is kept as a function of the theme and evaluated at each paint, so no colour
 * has to be stored again when the theme changes.
 */
#include "HaldenKit/Testing/DiagnosticBox.h"

#include "HaldenKit/Components/Icon.h"
#include "HaldenKit/Components/Text.h"
#include "HaldenKit/Testing/DiagnosticStyle.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace HUI {

DiagnosticBox::DiagnosticBox(Direction direction, QWidget *parent)
    : ThemedWidget(parent)
    , box(new QBoxLayout(
          direction == Direction::row ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, this))
{
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(6);
}

// Wraps the colour in a function that ignores the theme, so painting knows one kind of fill.
DiagnosticBox &DiagnosticBox::fill(Color color)
{
    return fill([color](const Theme &) { return color; });
}

DiagnosticBox &DiagnosticBox::fill(Fill fill)
{
    fillFor = std::move(fill);
    update();
    return *this;
}

DiagnosticBox &DiagnosticBox::radius(double radius)
{
    cornerRadius = radius;
    update();
    return *this;
}

DiagnosticBox &DiagnosticBox::circle()
{
    ellipse = true;
    update();
    return *this;
}

DiagnosticBox &DiagnosticBox::padding(int top, int leading, int bottom, int trailing)
{
    // The order differs between the two calls: padding(1, 2, 3, 4) becomes setContentsMargins(2,
    // 1, 4, 3).
    box->setContentsMargins(leading, top, trailing, bottom);
    return *this;
}

DiagnosticBox &DiagnosticBox::spacing(int spacing)
{
    box->setSpacing(spacing);
    return *this;
}

DiagnosticBox &DiagnosticBox::centred(bool on)
{
    centre = on;
    for (int i = 0; i < box->count(); ++i) {
        // Stretches and nested layouts have no widget and are passed over.
        if (QWidget *child = box->itemAt(i)->widget()) {
            box->setAlignment(child, on ? Qt::AlignCenter : Qt::Alignment());
        }
    }
    return *this;
}

DiagnosticBox &DiagnosticBox::add(QWidget *child)
{
    const bool row = box->direction() == QBoxLayout::LeftToRight;
    box->addWidget(child, 0, centre ? Qt::AlignCenter : (row ? Qt::AlignVCenter : Qt::AlignLeft));
    return *this;
}

void DiagnosticBox::clearContents()
{
    while (QLayoutItem *item = box->takeAt(0)) {
        // A layout item does not own its widget, so both are deleted, the widget first because it
        // is reached through the item. For a stretch the widget is null and the delete does
        // nothing. Pointers to the children kept elsewhere dangle after this.
        delete item->widget();
        delete item;
    }
}

DiagnosticBox *DiagnosticBox::sampleChips(
    const QString &label, const Color &color, const Color &background)
{
    auto chip = [&background](QWidget *first, QWidget *second) {
        auto *box = new DiagnosticBox;
        box->fill(background).radius(4).padding(8);
        box->add(first).add(second);
        return box;
    };
    auto symbol = [&color](const QString &name) {
        auto *icon = new Icon(name);
        icon->pixelSize(16).foregroundColor(color);
        return icon;
    };
    auto word = [](const QString &text) {
        auto *caption = new Text(text);
        caption->font(DiagnosticStyle::caption2());
        return caption;
    };
    auto *circle = new DiagnosticBox;
    circle->fill(color).circle();
    circle->setFixedSize(12, 12);
    auto *text = new Text(label);
    text->foregroundColor(color);

    auto *row = new DiagnosticBox;
    row->spacing(16);
    row->add(chip(symbol(Icon::starFill()), word(QStringLiteral("IMG"))))
        .add(chip(text, symbol(Icon::arrowRight())))
        .add(chip(circle, word(QStringLiteral("SHAPE"))));
    // The stretch takes up spare width and keeps the chips together at the leading edge. The row
    // is returned without a parent.
    row->contents()->addStretch();
    return row;
}

Color DiagnosticBox::fillColor() const
{
    // Until fill() is called fillFor is empty, and calling an empty std::function throws.
    return fillFor ? fillFor(theme()) : Color::clear();
}

void DiagnosticBox::paintEvent(QPaintEvent *)
{
    const Color color = fillColor();
    if (color.isClear()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // With circle() set the corner radius is ignored; the shape is round only if the widget is
    // square, like the 12 by 12 sample.
    if (ellipse) {
        shape.addEllipse(QRectF(rect()));
    } else {
        shape.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    }
    painter.fillPath(shape, color.toQColor());
}

} // namespace HUI
