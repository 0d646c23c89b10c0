/*
 * Shows one token as a rounded chip with its text and an optional cross. It does not remove
 * itself: the cross and the Delete and Backspace keys both emit removeRequested, and arrow keys
 * emit stepRequested, leaving the action to the receiver. setLook stores the metrics from which
 * the size hint, the cross's place and the painting are worked out, so these agree with one
 * another.
 */
#include "HaldenKit/Components/TokenInputChip.h"

#include "HaldenKit/Components/PrimerToken.h"
#include "HaldenKit/Components/Surface.h"
#include "HaldenKit/Components/TokenRemoveButton.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>

#include <cmath>

namespace HUI {

TokenInputChip::TokenInputChip(Token token, QWidget *parent)
    : QWidget(parent)
    , ThemeClient(this)
    , AccessibleControl(this)
    , value(std::move(token))
    , m(tokenInputMetrics(theme(), TokenSize::medium))
    , cross(new TokenRemoveButton([this] { emit removeRequested(); }, this))
{
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setLook(m, true);
}

// Applies metrics and removability together, since the width, the cross and the accessible texts
// depend on them.
void TokenInputChip::setLook(const TokenInputMetrics &metrics, bool isRemovable)
{
    m = metrics;
    removable = isRemovable;
    cross->setVisible(removable);
    cross->setLook(m.removeButtonSize, m.typography.size, theme().fgColor.default_);
    setAccessibleName(primerTokenAccessibleName(value.text, removable, false));
    setAccessibleDescription(primerTokenAccessibleHint(removable));
    updateGeometry();
    // Called directly because Qt sends no resize event when the size stays the same, yet new
    // metrics can move the cross. The handler must therefore not use its event, which is null
    // here.
    resizeEvent(nullptr);
    update();
}

// Passes the stored metrics again, which fetches the cross's colour from the new theme; the
// measurements stay those last given to setLook.
void TokenInputChip::themeChanged()
{
    setLook(m, removable);
}

double TokenInputChip::textWidth() const
{
    return QFontMetricsF(m.font()).horizontalAdvance(value.text);
}

// Rounded up so the content fits: padding 8, text 30.2, inner spacing 4 and a button of 16 make
// 66.2, so 67.
QSize TokenInputChip::sizeHint() const
{
    double width = 2 * m.tokenHorizontalPadding + textWidth();
    if (removable) {
        width += m.tokenInnerSpacing + m.removeButtonSize;
    }
    return {int(std::ceil(width)), int(std::ceil(m.tokenHeight))};
}

void TokenInputChip::resizeEvent(QResizeEvent *)
{
    const int side = int(std::ceil(m.removeButtonSize));
    // With the same numbers x is 43 and the cross ends at 59, which leaves the padding of 8 at the
    // right.
    const int x = int(std::ceil(m.tokenHorizontalPadding + textWidth() + m.tokenInnerSpacing));
    cross->setGeometry(x, (height() - side) / 2, side, side);
}

void TokenInputChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? 1.0 : 0.5);
    const Theme &t = theme();
    const double radius = t.size().borderRadius.full;
    Surface {t.bgColor.default_, t.borderColor.default_, t.size().borderWidth.thin, radius}.paint(
        painter, QRectF(rect()));
    painter.setFont(m.font());
    painter.setPen(QColor(t.fgColor.default_));
    // The extra pixel of width keeps rounding from cutting the last glyph.
    painter.drawText(QRectF(m.tokenHorizontalPadding, 0, textWidth() + 1, height()),
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, value.text);
    if (hasFocus()) {
        const auto &outline = t.size().outline.focus;
        Surface {Color::clear(), t.borderColor.accent.emphasis, outline.width, radius}.paint(
            painter, QRectF(rect()));
    }
}

void TokenInputChip::keyPressEvent(QKeyEvent *event)
{
    // Keypad keys carry a modifier of their own, which is masked out so they count as plain keys.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (!plain) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        // Accepted even when the chip is not removable, so the key does not travel on to the
        // parent.
        event->accept();
        if (removable) {
            emit removeRequested();
        }
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
        event->accept();
        // Left gives -1 and Right +1 in a left-to-right layout; right to left, Left gives +1 and
        // Right -1.
        emit stepRequested(
            (event->key() == Qt::Key_Left) == (layoutDirection() == Qt::LeftToRight) ? -1 : 1);
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

// paintEvent draws the focus outline from hasFocus(), so a focus change needs a repaint.
void TokenInputChip::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    update();
}

void TokenInputChip::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

} // namespace HUI
