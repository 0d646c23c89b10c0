#include "HaldenKit/Components/PageHeader.h"

#include "HaldenKit/Components/AccessibleRole.h"
#include "HaldenKit/Components/Heading.h"
#include "HaldenKit/Components/Icon.h"
#include "HaldenKit/Components/TextScope.h"

#include <QBoxLayout>
#include <QPainter>

namespace HUI {

PageHeader::PageHeader(QWidget *parent) : ThemedWidget(parent), column(new QVBoxLayout(this))
{
    column->setSpacing(0);
    column->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    themeChanged();
}

PageHeader &PageHeader::hasBorder(bool on)
{
    border = on;
    update();
    return *this;
}

PageHeader &PageHeader::addWidget(QWidget *region)
{
    column->addWidget(region, 0, Qt::AlignLeft);
    return *this;
}

void PageHeader::themeChanged()
{
    const int pad = qRound(theme().spacing().medium);
    column->setContentsMargins(pad, pad, pad, pad);
}

void PageHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const Theme &t = theme();
    painter.fillRect(rect(), t.bgColor.default_.toQColor());
    if (border) {
        const double line = t.size().borderWidth.thin;
        painter.fillRect(
            QRectF(0, height() - line, width(), line), t.borderColor.default_.toQColor());
    }
}

PageHeaderRegionStyle pageHeaderRegionStyle(const Theme &theme, PageHeaderRole role)
{
    const SpacingTokens &s = theme.spacing();
    const TypographyTokens &type = theme.typography();
    switch (role) {
    case PageHeaderRole::contextArea:
        return {Qt::Vertical, s.xsmall, {0, 0, 0, s.xsmall}, std::nullopt, std::nullopt};
    case PageHeaderRole::parentLink:
        return {Qt::Horizontal, s.xsmall, {}, type.bodySmall(), theme.fgColor.muted};
    case PageHeaderRole::contextAreaActions:
    case PageHeaderRole::actions:
        return {Qt::Horizontal, s.small, {0, role == PageHeaderRole::actions ? s.small : 0, 0, 0},
            std::nullopt, std::nullopt};
    case PageHeaderRole::titleArea:
        return {Qt::Horizontal, s.small, {0, s.xsmall, 0, s.xsmall}, std::nullopt, std::nullopt};
    case PageHeaderRole::leadingAction:
        return {std::nullopt, 0, {0, 0, s.small, 0}, std::nullopt, std::nullopt};
    case PageHeaderRole::trailingAction:
        return {std::nullopt, 0, {s.small, 0, 0, 0}, std::nullopt, std::nullopt};
    case PageHeaderRole::description:
        return {Qt::Vertical, s.xsmall, {0, s.small, 0, 0}, type.bodyMedium(), theme.fgColor.muted};
    case PageHeaderRole::navigation:
        return {std::nullopt, 0, {0, s.medium, 0, 0}, std::nullopt, std::nullopt};
    case PageHeaderRole::breadcrumbs:
        return {std::nullopt, 0, {}, type.bodySmall(), theme.fgColor.muted};
    case PageHeaderRole::contextBar:
    case PageHeaderRole::leadingVisual:
    case PageHeaderRole::title:
    case PageHeaderRole::trailingVisual:
        return {};
    }
    return {};
}

PageHeaderRegion::PageHeaderRegion(PageHeaderRole role, QList<QWidget *> children, QWidget *parent)
    : ThemedWidget(parent), roleCase(role)
{
    const PageHeaderRegionStyle style = pageHeaderRegionStyle(theme(), role);
    // A region without an axis holds its content as it is; a box keeps the code one shape.
    const bool horizontal = style.axis == Qt::Horizontal;
    box = new QBoxLayout(horizontal ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, this);
    box->setAlignment(horizontal ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignTop);
    if (style.font || style.color) {
        markTextScope(this);
    }
    for (QWidget *child : children) {
        addWidget(child);
    }
    restyle();
}

PageHeaderRegion &PageHeaderRegion::addWidget(QWidget *child)
{
    const bool horizontal = box->direction() == QBoxLayout::LeftToRight;
    box->addWidget(child, 0, horizontal ? Qt::AlignVCenter : Qt::AlignLeft);
    restyle();
    return *this;
}

void PageHeaderRegion::restyle()
{
    const PageHeaderRegionStyle style = pageHeaderRegionStyle(theme(), roleCase);
    const QMarginsF pad = style.padding;
    box->setContentsMargins(
        qRound(pad.left()), qRound(pad.top()), qRound(pad.right()), qRound(pad.bottom()));
    box->setSpacing(qRound(style.gap));
    if (style.font || style.color) {
        passTextStyleDown(this,
            textStyle(
                style.font ? std::optional(tokenFont(*style.font)) : std::nullopt, style.color));
    }
}

void PageHeaderRegion::themeChanged()
{
    restyle();
}

PageHeaderTitle::PageHeaderTitle(const QString &text, QWidget *parent)
    : PageHeaderRegion(PageHeaderRole::title, {new Heading(text)}, parent)
{
}

PageHeaderParentLink::PageHeaderParentLink(
    QWidget *content, std::function<void()> action, QWidget *parent)
    : Pressable(std::move(action), parent)
{
    markTextScope(this);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto *chevron = new Icon(QStringLiteral("chevron.left"), this);
    for (QWidget *part : {static_cast<QWidget *>(chevron), content}) {
        part->setParent(this);
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(part, 0, Qt::AlignVCenter);
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleRole(this, QAccessible::Link);
    refreshStyle();
}

PageHeaderParentLink::PageHeaderParentLink(
    const QString &label, std::function<void()> action, QWidget *parent)
    : PageHeaderParentLink(new Text(label), std::move(action), parent)
{
    setAccessibleName(label);
}

void PageHeaderParentLink::refreshStyle()
{
    const Theme &t = theme();
    const PageHeaderRegionStyle style = pageHeaderRegionStyle(t, PageHeaderRole::parentLink);
    layout()->setSpacing(qRound(style.gap));
    const QFont font = tokenFont(*style.font);
    if (auto *chevron = findChild<Icon *>()) {
        chevron->pixelSize(style.font->size);
    }
    passTextStyleDown(this, textStyle(font, style.color));
    update();
}

void PageHeaderParentLink::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintFocusRing(painter, QRectF(rect()), theme().size().borderRadius.small);
}

} // namespace HUI
