#include "HaldenKit/Components/InstantTooltip.h"

#include "HaldenKit/Components/Text.h"
#include "HaldenKit/Theme/ShadowPainter.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <cmath>

namespace HUI {

namespace {

constexpr int fadeMilliseconds = 100;

ShadowToken tooltipShadow()
{
    return ShadowToken::layer({Color::fromQColor(QColor(0, 0, 0, 51)), 0, 2, 4});
}

} // namespace

InstantTooltip::InstantTooltip(const QString &text, QWidget *anchorWidget)
    : QWidget(anchorWidget->window())
    , ThemeClient(this)
    , content(text)
    , anchor(anchorWidget)
    , animation(new QVariantAnimation(this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    animation->setDuration(fadeMilliseconds);
    animation->setEasingCurve(QEasingCurve::InQuad);
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        alpha = v.toDouble();
        update();
    });
    connect(animation, &QVariantAnimation::finished, this, [this] {
        if (!wanted) {
            hide();
        }
    });
    hide();
}

void InstantTooltip::setText(const QString &text)
{
    content = text;
    place();
    update();
}

void InstantTooltip::setShown(bool shown)
{
    if (shown == wanted) {
        return;
    }
    wanted = shown;
    if (shown) {
        place();
        show();
        raise();
    }
    animation->stop();
    animation->setStartValue(alpha);
    animation->setEndValue(shown ? 1.0 : 0.0);
    animation->start();
}

QSize InstantTooltip::sizeHint() const
{
    const auto &spacing = theme().spacing();
    const TypographyToken caption = theme().typography().caption();
    const QFontMetricsF fm(uiFont(caption.size, caption.weight));
    const QMargins room = shadowMargins(tooltipShadow());
    return {int(std::ceil(fm.horizontalAdvance(content) + 2 * spacing.small)) + room.left()
            + room.right(),
        int(std::ceil(fm.height() + 2 * spacing.xxsmall)) + room.top() + room.bottom()};
}

void InstantTooltip::place()
{
    if (!anchor || !parentWidget()) {
        return;
    }
    const QSize size = sizeHint();
    const QMargins room = shadowMargins(tooltipShadow());
    const QRect a(anchor->mapTo(parentWidget(), QPoint(0, 0)), anchor->size());
    const int bubbleHeight = size.height() - room.top() - room.bottom();
    const int x = a.center().x() + 1 - size.width() / 2;
    const int bottom = a.bottom() + 1 + int(offsetBelow);
    setGeometry(x, bottom - bubbleHeight - room.top(), size.width(), size.height());
}

void InstantTooltip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(alpha);
    const QMargins room = shadowMargins(tooltipShadow());
    const QRectF bubble = QRectF(rect()).marginsRemoved(QMarginsF(room));
    QPainterPath shape;
    const double radius = theme().size().borderRadius.small;
    shape.addRoundedRect(bubble, radius, radius);
    primerShadow(painter, shape, tooltipShadow());
    painter.fillPath(shape, QColor(theme().bgColor.emphasis));
    const TypographyToken caption = theme().typography().caption();
    painter.setFont(uiFont(caption.size, caption.weight));
    painter.setPen(QColor(theme().fgColor.onEmphasis));
    painter.drawText(bubble, Qt::AlignCenter, content);
}

} // namespace HUI
