/*
 * Folds and unfolds a body widget in step with the container above it. A parent change runs
 * attach(), which finds the container, takes on its present state and connects to later changes;
 * the animator is then told to expand or collapse. Padding and text style go separately through
 * relayout(), which runs again on a padding call or a theme change.
 */
#include "HaldenKit/Components/DetailsContent.h"

#include "HaldenKit/Components/Details.h"
#include "HaldenKit/Components/ExpansionAnimator.h"
#include "HaldenKit/Components/TextScope.h"

#include <QEvent>
#include <QVBoxLayout>

namespace HUI {

DetailsContent::DetailsContent(QWidget *body, QWidget *parent)
    : ThemedWidget(parent), bodyWidget(body), column(new QVBoxLayout(this))
{
    markTextScope(this);
    column->setSpacing(0);
    // Aligned to the top left, the body is not stretched to fill the column.
    column->addWidget(body, 0, Qt::AlignLeft | Qt::AlignTop);
    unfold = new ExpansionAnimator(this, false, this);
    relayout();
}

DetailsContent &DetailsContent::padding(Qt::Edges edges, std::optional<double> length)
{
    customPadding = detailsPadding(customPadding, defaultPadding(), edges, length);
    relayout();
    return *this;
}

QMarginsF DetailsContent::defaultPadding() const
{
    const double large = theme().spacing().large;
    return {large, 0, large, large};
}

QMarginsF DetailsContent::effectivePadding() const
{
    return customPadding.value_or(defaultPadding());
}

void DetailsContent::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ParentChange) {
        attach();
    }
    ThemedWidget::changeEvent(event);
}

void DetailsContent::attach()
{
    // Drops the old container's connections first, or it would go on folding this content after a
    // move.
    if (container) {
        disconnect(container, nullptr, this, nullptr);
    }
    container = Details::nearest(this);
    if (!container) {
        unfold->setExpanded(false, false);
        return;
    }
    connect(container, &Details::openChanged, this,
        [this](bool open, bool animated) { unfold->setExpanded(open, animated); });
    // Catches up with a container that is already open; no toggle took place, so this does not
    // animate.
    unfold->setExpanded(container->isOpen(), false);
}

void DetailsContent::relayout()
{
    const QMarginsF pad = effectivePadding();
    column->setContentsMargins(
        qRound(pad.left()), qRound(pad.top()), qRound(pad.right()), qRound(pad.bottom()));
    const Theme &t = theme();
    passTextStyleDown(this, textStyle(tokenFont(t.typography().bodyMedium()), t.fgColor.default_));
}

void DetailsContent::themeChanged()
{
    relayout();
}

} // namespace HUI
