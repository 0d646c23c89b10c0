/*
 * Draws a rounded blue chip by filling the shape first and letting QLabel paint the text on top.
 */
#include "HaldenKit/Testing/PlainHardcodedTest.h"

#include "HaldenKit/Testing/DiagnosticStyle.h"

#include <QPainter>
#include <QPainterPath>

namespace HUI {

PlainHardcodedTest::PlainHardcodedTest(const QString &label, QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setText(label);
    setFont(DiagnosticStyle::system(20));
    setContentsMargins(16, 8, 16, 8);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, DiagnosticStyle::white().toQColor());
    setPalette(colours);
}

void PlainHardcodedTest::paintEvent(QPaintEvent *event)
{
    {
        // The inner scope ends this painter before QLabel::paintEvent() opens its own, since a
        // widget can have only one active painter at a time.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 8, 8);
        painter.fillPath(shape, DiagnosticStyle::blue().toQColor());
    }
    QLabel::paintEvent(event);
}

} // namespace HUI
