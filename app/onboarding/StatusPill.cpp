/*
 * Draws a capsule with a symbol and a status text, both chosen by one granted flag. setGranted()
 * refreshes the accessible name, the layout and the painting together, since all three depend on
 * that flag. sizeHint() and paintEvent() add up the same spacings, symbol size and font, so a
 * change to one has to be made in the other or the text no longer fits.
 */
#include "app/onboarding/StatusPill.h"

#include "HaldenKit/Components/IconGlyphs.h"
#include "HaldenKit/Components/Text.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

StatusPill::StatusPill(
    QString subject, QString grantedText, QString notGrantedText, QWidget *parent)
    : QWidget(parent)
    , ThemeClient(this)
    , subject(std::move(subject))
    , grantedText(std::move(grantedText))
    , notGrantedText(std::move(notGrantedText))
{
    // Layouts give the pill exactly its size hint, so any change of text has to be followed by
    // updateGeometry().
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // this-> is needed: the plain name means the parameter, which has already been moved from.
    setAccessibleName(this->subject + QStringLiteral(": ") + text());
}

void StatusPill::setGranted(bool value)
{
    granted = value;
    setAccessibleName(subject + QStringLiteral(": ") + text());
    // The two texts differ in width, so the layout must ask for the hint again; update() repaints
    // even if the size stays the same.
    updateGeometry();
    update();
}

QString StatusPill::symbolName() const
{
    return granted ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("xmark.circle.fill");
}

QFont StatusPill::textFont() const
{
    const TypographyToken token = HUI::tokenForSize(theme(), HUI::TextSize::medium);
    return HUI::uiFont(token.size, FontWeight::medium);
}

QSize StatusPill::sizeHint() const
{
    const SpacingTokens &spacing = theme().spacing();
    const double textWidth = QFontMetricsF(textFont()).horizontalAdvance(text());
    // Rounded up so the text is not short of a fraction of a pixel. With spacings of 12 and 4 and
    // a text of 60.3, the sum is 24 + 14 + 4 + 60.3 = 102.3, giving a width of 103.
    return {int(std::ceil(2 * spacing.medium + symbolSize + spacing.xsmall + textWidth)), height_};
}

void StatusPill::paintEvent(QPaintEvent *)
{
    const Theme &tokens = theme();
    const Color background = granted ? tokens.bgColor.success.muted : tokens.bgColor.danger.muted;
    const Color border
        = granted ? tokens.borderColor.success.muted : tokens.borderColor.danger.muted;
    const Color foreground = granted ? tokens.fgColor.success : tokens.fgColor.danger;
    const double borderWidth = tokens.size().borderWidth.thin;

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen is centred on the path, so half its width is taken off each side to keep the border
    // inside the widget. A 1 px border leaves a box 31 px high, and the radius is then capped at
    // 15.5.
    const QRectF box = QRectF(rect()).adjusted(
        borderWidth / 2, borderWidth / 2, -borderWidth / 2, -borderWidth / 2);
    // borderRadius.full on a 32 px box is a capsule.
    const double radius = std::min(tokens.size().borderRadius.full, box.height() / 2);
    QPainterPath capsule;
    capsule.addRoundedRect(box, radius, radius);
    painter.fillPath(capsule, QColor(background));
    painter.setPen(QPen(QColor(border), borderWidth));
    painter.drawPath(capsule);

    const SpacingTokens &spacing = tokens.spacing();
    const QRectF symbolBox(spacing.medium, (height() - symbolSize) / 2.0, symbolSize, symbolSize);
    painter.setPen(QColor(foreground));
    painter.setFont(HUI::IconGlyphs::font(symbolSize));
    painter.drawText(symbolBox, Qt::AlignCenter, HUI::IconGlyphs::glyph(symbolName()));
    painter.setFont(textFont());
    // What remains after the symbol, the gap and the right padding, which is the text width plus
    // the rounding from sizeHint().
    const QRectF textBox(symbolBox.right() + spacing.xsmall, 0,
        width() - symbolBox.right() - spacing.xsmall - spacing.medium, height());
    painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft, text());
}
