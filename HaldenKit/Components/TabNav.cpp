/*
 * Lays tabs out in a row and paints the rule beneath them, keeping the rule's thickness free as
 * the layout's bottom margin.
 */
#include "HaldenKit/Components/TabNav.h"

#include "HaldenKit/Components/AccessibleElement.h"

#include <QHBoxLayout>
#include <QPainter>

namespace HUI {

TabNav::TabNav(Binding<int> selectedIndex, std::optional<QString> ariaLabel, QWidget *parent)
    : ThemedWidget(parent)
    , index(std::move(selectedIndex))
    , label(std::move(ariaLabel))
    , row(new QHBoxLayout(this))
{
    row->setSpacing(0);
    row->addStretch(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    describeAccessible(this,
        {.role = QAccessible::PageTabList,
            .name = [this] { return accessibleLabel(); },
            .ignoresChildren = false});
    // Sets the first margins; it needs the row, which is built by now.
    themeChanged();
}

TabNav &TabNav::addWidget(QWidget *tab)
{
    // The stretch stays the last item, so a tab goes in just before it: with two tabs the count is
    // 3 and the third is inserted at 2.
    row->insertWidget(row->count() - 1, tab, 0, Qt::AlignBottom);
    return *this;
}

void TabNav::themeChanged()
{
    // The rule lies under the tabs, which reach down to it.
    row->setContentsMargins(0, 0, 0, qRound(theme().size().borderWidth.thin));
}

void TabNav::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const Theme &t = theme();
    const double line = t.size().borderWidth.thin;
    painter.fillRect(QRectF(0, height() - line, width(), line), t.borderColor.default_.toQColor());
}

} // namespace HUI
