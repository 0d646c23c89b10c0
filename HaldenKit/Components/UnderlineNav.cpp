#include "HaldenKit/Components/UnderlineNav.h"

#include "HaldenKit/Components/AccessibleElement.h"
#include "HaldenKit/Components/NearestAncestor.h"
#include "HaldenKit/Components/UnderlineNavItem.h"
#include "HaldenKit/Theme/BaseSize.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>

namespace HUI {

UnderlineNav::UnderlineNav(const QString &ariaLabel, QWidget *parent)
    : ThemedWidget(parent), label(ariaLabel), row(new QHBoxLayout(this))
{
    row->addStretch(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    describeAccessible(this,
        {.role = QAccessible::PageTabList,
            .name = [this] { return accessibleLabel(); },
            .ignoresChildren = false});
    relayout();
}

UnderlineNav &UnderlineNav::variant(UnderlineNavVariant variant)
{
    variantCase = variant;
    relayout();
    return *this;
}

UnderlineNav &UnderlineNav::loadingCounters(bool on)
{
    loading = on;
    emit loadingCountersChanged(on);
    return *this;
}

UnderlineNav &UnderlineNav::addWidget(QWidget *item)
{
    row->insertWidget(row->count() - 1, item, 0, Qt::AlignVCenter);
    // Hover and current state change the underline this row draws.
    item->installEventFilter(this);
    return *this;
}

QString UnderlineNav::accessibleLabel() const
{
    return tr("%1 navigation").arg(label);
}

QRect UnderlineNav::underlineRect(const UnderlineNavItem *item) const
{
    const Theme &t = theme();
    const int height = qRound(t.size().borderWidth.thick);
    const int offset = int(BaseSize::s6) + 1;
    const QRect box = item->geometry();
    return {box.left(), box.bottom() + 1 + offset - height, box.width(), height};
}

bool UnderlineNav::loadingCountersFor(const QWidget *widget)
{
    const UnderlineNav *nav = nearestAncestor<UnderlineNav>(widget);
    return nav && nav->isLoadingCounters();
}

bool UnderlineNav::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::UpdateRequest:
    case QEvent::Hide:
    case QEvent::Show:
        update();
        break;
    default:
        break;
    }
    return ThemedWidget::eventFilter(watched, event);
}

void UnderlineNav::relayout()
{
    const Theme &t = theme();
    const int horizontal
        = variantCase == UnderlineNavVariant::flush ? 0 : qRound(t.size().stack.padding.normal);
    const int vertical = int(BaseSize::s6);
    const int rule = qRound(t.size().borderWidth.thin);
    row->setContentsMargins(horizontal, vertical, horizontal, vertical + rule);
    row->setSpacing(qRound(t.spacing().small));
    setMinimumHeight(qRound(t.size().control.xlarge.size) + rule);
}

void UnderlineNav::themeChanged()
{
    relayout();
}

void UnderlineNav::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const Theme &t = theme();
    const double line = t.size().borderWidth.thin;
    painter.fillRect(QRectF(0, height() - line, width(), line), t.borderColor.muted.toQColor());
    for (int i = 0; i < row->count(); ++i) {
        auto *item = qobject_cast<UnderlineNavItem *>(row->itemAt(i)->widget());
        if (item && item->isVisible() && item->showsUnderline()) {
            painter.fillRect(underlineRect(item), item->underlineColor().toQColor());
        }
    }
}

} // namespace HUI
