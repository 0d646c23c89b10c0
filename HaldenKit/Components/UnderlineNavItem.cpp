#include "HaldenKit/Components/UnderlineNavItem.h"

#include "HaldenKit/Components/CounterLabel.h"
#include "HaldenKit/Components/LeadingVisual.h"
#include "HaldenKit/Components/NearestAncestor.h"
#include "HaldenKit/Components/Surface.h"
#include "HaldenKit/Components/Text.h"
#include "HaldenKit/Components/TextScope.h"
#include "HaldenKit/Components/UnderlineNav.h"
#include "HaldenKit/Components/UnderlineNavLoadingCounter.h"
#include "HaldenKit/Theme/BaseSize.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>

#include <cmath>

namespace HUI {

UnderlineNavItem::UnderlineNavItem(const QString &label, QWidget *parent)
    : Pressable({}, parent)
    , AccessibleControl(this)
    , row(new QHBoxLayout(this))
    , text(new Text(label, this))
{
    setAction([this] {
        if (selectAction) {
            selectAction();
        }
    });
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    text->multilineTextAlignment(TextAlignment::center);
    row->addWidget(text);
    setAccessibleName(label);
    refreshStyle();
}

UnderlineNavItem &UnderlineNavItem::ariaCurrent(bool on)
{
    current = on;
    announceSelectionChange();
    refreshStyle();
    return *this;
}

UnderlineNavItem &UnderlineNavItem::counter(qint64 value)
{
    count = value;
    placeCounter();
    return *this;
}

UnderlineNavItem &UnderlineNavItem::leadingVisual(QWidget *widget)
{
    replaceLeadingVisual(row, visual, widget);
    refreshStyle();
    return *this;
}

UnderlineNavItem &UnderlineNavItem::onSelect(std::function<void()> action)
{
    selectAction = std::move(action);
    return *this;
}

QString UnderlineNavItem::label() const
{
    return text->text();
}

Color UnderlineNavItem::underlineColor() const
{
    const auto &tokens = theme().components.underlineNav.borderColor;
    return current ? tokens.active : tokens.hover;
}

QAccessible::State UnderlineNavItem::accessibleState() const
{
    QAccessible::State state;
    state.selectable = true;
    state.selected = current;
    return state;
}

void UnderlineNavItem::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ParentChange) {
        attach();
    }
    Pressable::changeEvent(event);
}

void UnderlineNavItem::attach()
{
    if (nav) {
        disconnect(nav, nullptr, this, nullptr);
    }
    nav = nearestAncestor<UnderlineNav>(this);
    if (nav) {
        connect(nav, &UnderlineNav::loadingCountersChanged, this, [this] { placeCounter(); });
    }
    placeCounter();
}

void UnderlineNavItem::placeCounter()
{
    const bool loading = count && nav && nav->isLoadingCounters();
    if (count && !loading) {
        if (!badge) {
            badge = new CounterLabel(*count, this);
            badge->setAttribute(Qt::WA_TransparentForMouseEvents);
            row->addWidget(badge);
        }
        badge->setCount(*count);
    }
    if (loading && !placeholder) {
        placeholder = new UnderlineNavLoadingCounter(this);
        row->addWidget(placeholder);
    }
    if (badge) {
        badge->setVisible(count && !loading);
    }
    if (placeholder) {
        placeholder->setVisible(loading);
    }
}

void UnderlineNavItem::refreshStyle()
{
    const Theme &t = theme();
    const int h = qRound(t.spacing().small);
    const int v = int(BaseSize::s6);
    row->setContentsMargins(h, v, h, v);
    row->setSpacing(qRound(t.spacing().small));
    const QFont font = tokenFont(t.typography().bodyMedium());
    QFont semibold = font;
    semibold.setWeight(QFont::DemiBold);
    text->setMinimumWidth(
        int(std::ceil(QFontMetricsF(semibold).horizontalAdvance(text->text()))) + 1);
    applyInheritedTextStyle(text,
        textStyle(font, t.fgColor.default_,
            current ? std::optional(FontWeight::semibold) : std::nullopt));
    if (visual) {
        applyInheritedTextStyle(visual, textStyle(font, t.components.underlineNav.iconColor.rest));
    }
    update();
    if (parentWidget()) {
        parentWidget()->update();
    }
}

void UnderlineNavItem::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme &t = theme();
    const double radius = t.size().borderRadius.medium;
    if (isPressed()) {
        Surface {t.bgColor.neutral.muted, Color::clear(), 0, radius}.paint(painter, QRectF(rect()));
    }
    paintFocusRing(painter, QRectF(rect()), radius);
}

} // namespace HUI
