#include "HaldenKit/Components/ActionBar.h"

#include <QHBoxLayout>
#include <QPainter>

namespace HUI {

double value(ActionBarGap gap, const Theme &theme)
{
    return gap == ActionBarGap::none ? 0 : theme.size().stack.gap.condensed;
}

double actionBarDividerHeight(const Theme &theme, ButtonSize size)
{
    const auto &c = theme.size().control;
    const auto &s = theme.spacing();
    switch (size) {
    case ButtonSize::small:
        return c.small.size - 2 * s.xsmall;
    case ButtonSize::large:
        return c.large.size - 2 * s.medium;
    case ButtonSize::medium:
        break;
    }
    return c.medium.size - 2 * s.small;
}

ActionBar::ActionBar(const QString &ariaLabel, QWidget *parent)
    : QWidget(parent), ThemeClient(this), AccessibleControl(this), row(new QHBoxLayout(this))
{
    setAccessibleName(ariaLabel);
    row->addStretch(1);
    relayout();
}

ActionBar *ActionBar::labelledBy(const QString &ariaLabelledBy, QWidget *parent)
{
    auto *bar = new ActionBar(QString(), parent);
    bar->labelledByName = ariaLabelledBy;
    return bar;
}

ActionBar &ActionBar::size(ButtonSize size)
{
    sizeCase = size;
    for (ActionBarDivider *divider : findChildren<ActionBarDivider *>()) {
        divider->updateGeometry();
    }
    return *this;
}

ActionBar &ActionBar::gap(ActionBarGap gap)
{
    gapCase = gap;
    relayout();
    return *this;
}

ActionBar &ActionBar::flush(bool flush)
{
    flushEdges = flush;
    relayout();
    return *this;
}

ActionBar &ActionBar::addItem(QWidget *item)
{
    row->insertWidget(row->count() - 1, item, 0, Qt::AlignVCenter);
    return *this;
}

ButtonSize ActionBar::sizeFor(const QWidget *widget)
{
    for (const QWidget *w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto *bar = qobject_cast<const ActionBar *>(w)) {
            return bar->sizeCase;
        }
    }
    return ButtonSize::medium;
}

void ActionBar::themeChanged()
{
    relayout();
}

void ActionBar::relayout()
{
    const int inset = flushEdges ? 0 : int(theme().spacing().medium);
    row->setContentsMargins(inset, 0, inset, 0);
    row->setSpacing(int(value(gapCase, theme())));
}

ActionBarDivider::ActionBarDivider(QWidget *parent)
    : QWidget(parent), ThemeClient(this), AccessibleControl(this)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize ActionBarDivider::sizeHint() const
{
    return QSize(int(theme().size().borderWidth.thin),
        int(actionBarDividerHeight(theme(), ActionBar::sizeFor(this))));
}

void ActionBarDivider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), theme().borderColor.muted.toQColor());
}

} // namespace HUI
