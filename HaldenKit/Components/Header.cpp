#include "HaldenKit/Components/Header.h"

#include "HaldenKit/Components/AccessibleRole.h"
#include "HaldenKit/Components/Text.h"
#include "HaldenKit/Components/TextScope.h"
#include "HaldenKit/Theme/ThemeEnvironment.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>

namespace HUI {

Header::Header(QWidget *parent) : ThemedWidget(parent), row(new QHBoxLayout(this))
{
    markTextScope(this);
    row->setSpacing(0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    restyle();
}

Header &Header::addItem(QWidget *item)
{
    auto *headerItem = qobject_cast<HeaderItem *>(item);
    row->addWidget(item, headerItem && headerItem->isFull() ? 1 : 0, Qt::AlignVCenter);
    // A row without a full item still starts at the leading edge.
    if (row->stretch(row->count() - 1) == 0) {
        bool anyFull = false;
        for (int i = 0; i < row->count(); ++i) {
            anyFull = anyFull || row->stretch(i) > 0;
        }
        row->setAlignment(anyFull ? Qt::Alignment() : Qt::AlignLeft | Qt::AlignVCenter);
    } else {
        row->setAlignment(Qt::Alignment());
    }
    restyle();
    return *this;
}

void Header::restyle()
{
    const Theme &t = theme();
    const int pad = qRound(t.spacing().medium);
    row->setContentsMargins(pad, pad, pad, pad);
    passTextStyleDown(this,
        textStyle(tokenFont(t.typography().bodyMedium()), t.components.header.fgColor.default_));
}

void Header::themeChanged()
{
    restyle();
}

void Header::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), theme().components.header.bgColor.toQColor());
}

HeaderItem::HeaderItem(QWidget *content, bool full, QWidget *parent)
    : QWidget(parent), child(content), row(new QHBoxLayout(this)), fullWidth(full)
{
    row->setSpacing(0);
    row->addWidget(content, 0, Qt::AlignLeft | Qt::AlignVCenter);
    if (full) {
        row->addStretch(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    } else {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    }
    row->setContentsMargins(0, 0, qRound(themeFor(this).spacing().medium), 0);
}

void HeaderItem::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ParentChange) {
        row->setContentsMargins(0, 0, qRound(themeFor(this).spacing().medium), 0);
    }
    QWidget::changeEvent(event);
}

HeaderLink::HeaderLink(QWidget *content, std::function<void()> action, QWidget *parent)
    : Pressable(action, parent), child(content), clickable(bool(action))
{
    markTextScope(this);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    content->setParent(this);
    content->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(content);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (clickable) {
        setAccessibleRole(this, QAccessible::Link);
    } else {
        setFocusPolicy(Qt::NoFocus);
    }
    refreshStyle();
}

HeaderLink::HeaderLink(const QString &label, std::function<void()> action, QWidget *parent)
    : HeaderLink(new Text(label), std::move(action), parent)
{
    setAccessibleName(label);
}

Color HeaderLink::foregroundColor() const
{
    const auto &fg = theme().components.header.fgColor;
    return isHovered() ? fg.default_ : fg.logo;
}

void HeaderLink::refreshStyle()
{
    passTextStyleDown(this,
        textStyle(
            tokenFont(theme().typography().bodyMedium()), foregroundColor(), FontWeight::semibold));
    update();
}

void HeaderLink::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintFocusRing(painter, QRectF(rect()), theme().size().borderRadius.small);
}

} // namespace HUI
