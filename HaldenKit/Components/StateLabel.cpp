/*
 * Draws a rounded label with a text and, for some statuses, an icon before it. The status picks
 * the icon and the pair of background and border colors, while the size picks the font and both
 * paddings. Nothing derived is stored: sizeHint() and paintEvent() call the same helpers, so the
 * space reserved and the drawing follow the same values. Setters therefore need to ask for a new
 * layout and a repaint.
 */
#include "HaldenKit/Components/StateLabel.h"

#include "HaldenKit/Components/Icon.h"
#include "HaldenKit/Components/Surface.h"
#include "HaldenKit/Components/Text.h"
#include "HaldenKit/Theme/BaseSize.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace HUI {

StateLabel::StateLabel(const QString &text, QWidget *parent)
    : QWidget(parent), ThemeClient(this), labelText(text)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // Fixed both ways, a layout keeps the label at exactly sizeHint(), which has no spare room in
    // it.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

StateLabel &StateLabel::status(StateLabelStatus status)
{
    statusCase = status;
    // A new status can add or remove the icon, so the width may change as well as the colors.
    updateGeometry();
    update();
    return *this;
}

StateLabel &StateLabel::size(StateLabelSize size)
{
    sizeCase = size;
    updateGeometry();
    update();
    return *this;
}

void StateLabel::setText(const QString &text)
{
    labelText = text;
    updateGeometry();
    update();
}

// An empty result means a label of text alone; sizeHint() and paintEvent() then leave out both the
// icon and its gap.
std::optional<QString> StateLabel::iconName(StateLabelStatus status)
{
    switch (status) {
    case StateLabelStatus::issueOpened:
        return QStringLiteral("exclamationmark.circle");
    case StateLabelStatus::issueClosed:
        return QStringLiteral("checkmark.circle");
    case StateLabelStatus::issueClosedNotPlanned:
    case StateLabelStatus::pullClosed:
        return QStringLiteral("xmark.circle");
    case StateLabelStatus::issueDraft:
    case StateLabelStatus::draft:
        return QStringLiteral("doc.text");
    case StateLabelStatus::pullOpened:
        return QStringLiteral("arrow.triangle.branch");
    case StateLabelStatus::pullMerged:
        return QStringLiteral("arrow.triangle.merge");
    case StateLabelStatus::pullQueued:
        return QStringLiteral("arrow.triangle.2.circlepath");
    case StateLabelStatus::unavailable:
        return QStringLiteral("exclamationmark.triangle");
    case StateLabelStatus::open:
    case StateLabelStatus::closed:
        return std::nullopt;
    }
    return std::nullopt;
}

QFont StateLabel::textFont() const
{
    const TypographyToken token = sizeCase == StateLabelSize::small
        ? theme().typography().bodySmall()
        : theme().typography().bodyMedium();
    return uiFont(token.size, FontWeight::semibold);
}

double StateLabel::horizontalPadding() const
{
    return sizeCase == StateLabelSize::small ? BaseSize::s8 : BaseSize::s12;
}

double StateLabel::verticalPadding() const
{
    return sizeCase == StateLabelSize::small ? BaseSize::s4 : BaseSize::s8;
}

Color StateLabel::foregroundColor() const
{
    return theme().fgColor.onEmphasis;
}

// Background and border come from one switch so that they stay a matching pair.
std::pair<Color, Color> StateLabel::emphasisColors() const
{
    const BgColorTokens &bg = theme().bgColor;
    const BorderColorTokens &border = theme().borderColor;
    std::pair<Color, Color> colors;
    switch (statusCase) {
    case StateLabelStatus::issueOpened:
    case StateLabelStatus::pullOpened:
    case StateLabelStatus::open:
        colors = {bg.open.emphasis, border.open.emphasis};
        break;
    case StateLabelStatus::issueClosed:
    case StateLabelStatus::pullMerged:
    case StateLabelStatus::closed:
        colors = {bg.done.emphasis, border.done.emphasis};
        break;
    case StateLabelStatus::issueClosedNotPlanned:
    case StateLabelStatus::unavailable:
        colors = {bg.neutral.emphasis, border.neutral.emphasis};
        break;
    case StateLabelStatus::issueDraft:
    case StateLabelStatus::draft:
        colors = {bg.draft.emphasis, border.draft.emphasis};
        break;
    case StateLabelStatus::pullClosed:
        colors = {bg.closed.emphasis, border.closed.emphasis};
        break;
    case StateLabelStatus::pullQueued:
        colors = {bg.attention.emphasis, border.attention.emphasis};
        break;
    }
    // If either color is clear, both are replaced, so a neutral border never surrounds another
    // status's background.
    if (colors.first.isClear() || colors.second.isClear()) {
        colors = {bg.neutral.emphasis, border.neutral.emphasis};
    }
    return colors;
}

Color StateLabel::backgroundColor() const
{
    return emphasisColors().first;
}

Color StateLabel::borderColor() const
{
    return emphasisColors().second;
}

// The icon is as tall as the font's pixel size and so follows the label size. QFont reports -1 for
// a font sized in points, so this relies on uiFont() setting pixels.
double StateLabel::iconSide() const
{
    return textFont().pixelSize();
}

QSize StateLabel::sizeHint() const
{
    const QFontMetricsF metrics(textFont());
    // Rounded up, since a fraction lost here could clip the last letter.
    double row = std::ceil(metrics.horizontalAdvance(labelText));
    if (iconName(statusCase)) {
        // Has to match the step paintEvent() makes past the icon. Text 40 wide beside a 14 icon
        // makes a row of 54 plus s4, before the padding on both sides.
        row += iconSide() + BaseSize::s4;
    }
    // The taller of text and icon sets the height, so neither reaches into the padding.
    const double rowHeight = qMax(std::ceil(metrics.height()), iconSide());
    return {int(std::ceil(row + 2 * horizontalPadding())),
        int(std::ceil(rowHeight + 2 * verticalPadding()))};
}

void StateLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Painted first because the icon and text lie on top of it.
    Surface {backgroundColor(), borderColor(), theme().size().borderWidth.thin,
        theme().size().borderRadius.full}
        .paint(painter, rect());
    const QColor foreground = foregroundColor().toQColor();
    double x = horizontalPadding();
    if (const auto icon = iconName(statusCase)) {
        const double side = iconSide();
        // Half the leftover height goes above the icon: in a label 30 high, an icon of 14 starts
        // at 8.
        paintSymbol(painter, QRectF(x, (height() - side) / 2, side, side), *icon, side, foreground);
        x += side + BaseSize::s4;
    }
    painter.setFont(textFont());
    painter.setPen(foreground);
    // The rectangle spans the full height for centring and runs to the right edge, so the right
    // padding is simply what the text leaves over.
    painter.drawText(
        QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, labelText);
}

} // namespace HUI
