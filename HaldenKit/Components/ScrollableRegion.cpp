#include "HaldenKit/Components/ScrollableRegion.h"

#include <QScrollBar>

namespace HUI {

ScrollableRegion::ScrollableRegion(
    QWidget *content, Qt::Orientations axes, bool showsIndicators, QWidget *parent)
    : QScrollArea(parent), scrollAxes(axes), indicators(showsIndicators)
{
    setFrameShape(QFrame::NoFrame);
    viewport()->setAutoFillBackground(false);
    // Hidden indicators still leave the axis scrollable by wheel and keys.
    auto policy = [&](Qt::Orientation axis) {
        return (axes & axis) && showsIndicators ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    };
    setHorizontalScrollBarPolicy(policy(Qt::Horizontal));
    setVerticalScrollBarPolicy(policy(Qt::Vertical));
    // An axis that does not scroll stays put even where the content is longer than the view.
    for (QScrollBar *bar : {horizontalScrollBar(), verticalScrollBar()}) {
        const Qt::Orientation axis = bar->orientation();
        connect(bar, &QScrollBar::rangeChanged, this, [this, bar, axis](int, int max) {
            if (!(scrollAxes & axis) && max != 0) {
                bar->setRange(0, 0);
            }
        });
    }
    setWidget(content);
    content->setAutoFillBackground(false);
    fitContent();
}

ScrollableRegion *ScrollableRegion::labelled(const QString &label, QWidget *content,
    Qt::Orientations axes, bool showsIndicators, QWidget *parent)
{
    auto *region = new ScrollableRegion(content, axes, showsIndicators, parent);
    region->setAccessibleName(label);
    return region;
}

ScrollableRegion *ScrollableRegion::labelledBy(const QString &labelText, QWidget *content,
    Qt::Orientations axes, bool showsIndicators, QWidget *parent)
{
    auto *region = new ScrollableRegion(content, axes, showsIndicators, parent);
    region->setAccessibleDescription(QStringLiteral("Labeled by: ") + labelText);
    return region;
}

void ScrollableRegion::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    fitContent();
}

void ScrollableRegion::fitContent()
{
    // Along an axis that does not scroll the content takes the viewport's length; along one
    // that does it keeps at least its own.
    QWidget *content = widget();
    if (!content) {
        return;
    }
    const QSize hint = content->sizeHint().expandedTo(content->minimumSizeHint());
    const QSize room = viewport()->size();
    const int w = (scrollAxes & Qt::Horizontal) ? qMax(hint.width(), room.width()) : room.width();
    int h = (scrollAxes & Qt::Vertical) ? qMax(hint.height(), room.height()) : room.height();
    if ((scrollAxes & Qt::Vertical) && content->hasHeightForWidth()) {
        h = qMax(content->heightForWidth(w), room.height());
    }
    content->resize(w, h);
}

} // namespace HUI
