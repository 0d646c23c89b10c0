#include "HaldenKit/Components/PrimerToken.h"

#include "HaldenKit/Components/Surface.h"
#include "HaldenKit/Components/Text.h"
#include "HaldenKit/Components/TextInput.h"
#include "HaldenKit/Components/TokenRemoveButton.h"
#include "HaldenKit/Theme/BaseSize.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>

#include <cmath>

namespace HUI {

QFont PrimerTokenMetrics::textFont() const
{
    return uiFont(typography.size, FontWeight::semibold, typography.design);
}

PrimerTokenMetrics primerTokenMetrics(const Theme &theme, PrimerTokenSize size)
{
    const auto &type = theme.typography();
    switch (size) {
    case PrimerTokenSize::small:
        return {BaseSize::s16, BaseSize::s4, BaseSize::s4, type.bodySmall(), false};
    case PrimerTokenSize::medium:
        break;
    case PrimerTokenSize::large:
        return {BaseSize::s24, BaseSize::s8, BaseSize::s6, type.bodyMedium(), true};
    case PrimerTokenSize::xlarge:
        return {BaseSize::s32, BaseSize::s12, BaseSize::s6, type.bodyMedium(), true};
    }
    return {BaseSize::s20, BaseSize::s6, BaseSize::s4, type.bodySmall(), true};
}

PrimerTokenColors primerTokenColors(
    const Theme &theme, bool isHovered, bool isInteractive, bool isSelected)
{
    return {isHovered && isInteractive ? theme.fgColor.default_ : theme.fgColor.muted,
        theme.bgColor.neutral.muted,
        isSelected ? theme.borderColor.emphasis : theme.borderColor.muted};
}

QString primerTokenAccessibleName(const QString &text, bool removable, bool selected)
{
    QString name = text;
    if (removable) {
        name += PrimerToken::tr(", removable");
    }
    if (selected) {
        name += PrimerToken::tr(", selected");
    }
    return name;
}

QString primerTokenAccessibleHint(bool removable)
{
    return removable ? PrimerToken::tr("Press Delete or Backspace to remove") : QString();
}

PrimerToken::PrimerToken(const QString &text, QWidget *parent) : PrimerToken(text, nullptr, parent)
{
}

PrimerToken::PrimerToken(const QString &text, std::function<void()> onRemove, QWidget *parent)
    : Pressable([this] { click(); }, parent)
    , AccessibleControl(this)
    , label(text)
    , removeAction(std::move(onRemove))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    rebuild();
}

PrimerToken &PrimerToken::size(PrimerTokenSize size)
{
    sizeCase = size;
    rebuild();
    return *this;
}

PrimerToken &PrimerToken::isSelected(bool value)
{
    selected = value;
    rebuild();
    return *this;
}

PrimerToken &PrimerToken::hideRemoveButton(bool hide)
{
    hideRemove = hide;
    rebuild();
    return *this;
}

PrimerToken &PrimerToken::disabled(bool value)
{
    tokenDisabled = value;
    rebuild();
    return *this;
}

PrimerToken &PrimerToken::onClick(std::function<void()> action)
{
    clickAction = std::move(action);
    rebuild();
    return *this;
}

PrimerToken &PrimerToken::leadingVisual(QWidget *visual)
{
    delete visualWidget;
    visualWidget = visual;
    visualLeads = true;
    rebuild();
    return *this;
}

PrimerToken &PrimerToken::trailingVisual(QWidget *visual)
{
    delete visualWidget;
    visualWidget = visual;
    visualLeads = false;
    rebuild();
    return *this;
}

PrimerTokenMetrics PrimerToken::metrics() const
{
    return primerTokenMetrics(theme(), sizeCase);
}

PrimerTokenColors PrimerToken::colors() const
{
    return primerTokenColors(theme(), hoverShown, isInteractive(), selected);
}

void PrimerToken::click()
{
    if (!tokenDisabled && clickAction) {
        clickAction();
    }
}

void PrimerToken::rebuild()
{
    const bool crossShown = isRemovable() && !(visualWidget && !visualLeads);
    if (crossShown && !cross) {
        cross = new TokenRemoveButton(
            [this] {
                if (removeAction) {
                    removeAction();
                }
            },
            this);
    } else if (!crossShown && cross) {
        delete cross;
        cross = nullptr;
    }
    // Only a token that does something from the keyboard is worth a Tab stop.
    setFocusPolicy(isRemovable() || isInteractive() ? Qt::TabFocus : Qt::NoFocus);
    setCursor(isInteractive() && !tokenDisabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QWidget::setAccessibleName(primerTokenAccessibleName(label, isRemovable(), selected));
    QWidget::setAccessibleDescription(primerTokenAccessibleHint(isRemovable()));
    refreshStyle();
}

void PrimerToken::refreshStyle()
{
    if (!tokenDisabled) {
        hoverShown = isHovered();
    }
    const PrimerTokenMetrics m = metrics();
    Color foreground = colors().foreground;
    if (tokenDisabled) {
        foreground = foreground.opacity(0.5);
    }
    if (visualWidget) {
        visualWidget->setParent(this);
        visualWidget->setAttribute(Qt::WA_TransparentForMouseEvents);
        visualWidget->setVisible(!visualLeads || m.showsLeadingVisual);
        styleVisual(visualWidget, foreground, m.textFont());
    }
    if (cross) {
        cross->setLook(m.height, m.typography.size, foreground);
        cross->show();
    }
    updateGeometry();
    resizeEvent(nullptr);
    update();
}

QRectF PrimerToken::textRect() const
{
    const PrimerTokenMetrics m = metrics();
    double x = m.horizontalPadding;
    if (visualWidget && visualLeads && m.showsLeadingVisual) {
        x += visualWidget->sizeHint().width() + m.contentSpacing;
    }
    const double width = QFontMetricsF(m.textFont()).horizontalAdvance(label);
    return {x, 0, width, m.height};
}

QSize PrimerToken::sizeHint() const
{
    const PrimerTokenMetrics m = metrics();
    double width = textRect().right();
    if (visualWidget && !visualLeads) {
        width += m.contentSpacing + visualWidget->sizeHint().width();
    } else if (cross) {
        width += m.contentSpacing + m.height;
    }
    return {int(std::ceil(width + m.horizontalPadding)), int(std::ceil(m.height))};
}

void PrimerToken::resizeEvent(QResizeEvent *)
{
    const PrimerTokenMetrics m = metrics();
    const QRectF text = textRect();
    const int h = height();
    if (visualWidget) {
        const QSize hint = visualWidget->sizeHint();
        const double x = visualLeads ? m.horizontalPadding : text.right() + m.contentSpacing;
        visualWidget->setGeometry(int(x), (h - hint.height()) / 2, hint.width(), hint.height());
    }
    if (cross) {
        const int side = int(std::ceil(m.height));
        cross->setGeometry(int(text.right() + m.contentSpacing), (h - side) / 2, side, side);
    }
}

void PrimerToken::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(tokenDisabled ? 0.5 : 1.0);
    const PrimerTokenColors c = colors();
    const double radius = theme().size().borderRadius.full;
    const QRectF pill = QRectF(rect());
    Surface {c.background, c.border, theme().size().borderWidth.thin, radius}.paint(painter, pill);
    painter.setFont(metrics().textFont());
    painter.setPen(QColor(c.foreground));
    const QRectF text = textRect().intersected(pill);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        painter.fontMetrics().elidedText(label, Qt::ElideRight, int(std::ceil(text.width()))));
    painter.setOpacity(1.0);
    paintFocusRing(painter, pill, radius);
}

void PrimerToken::keyPressEvent(QKeyEvent *event)
{
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && isRemovable()
        && (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace)) {
        event->accept();
        removeAction();
        return;
    }
    Pressable::keyPressEvent(event);
}

QAccessible::Role PrimerToken::accessibleRole() const
{
    return isInteractive() ? QAccessible::Button : QAccessible::StaticText;
}

QAccessible::State PrimerToken::accessibleState() const
{
    QAccessible::State state;
    state.selectable = selected;
    state.selected = selected;
    return state;
}

} // namespace HUI
