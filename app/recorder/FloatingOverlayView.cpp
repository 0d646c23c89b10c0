/*
 * Places the recorder bar and the message bubble inside a fixed transparent area and reports which
 * parts take input and which are drawn. A geometry change in the bar is measured first and then
 * leads to a new placement; a change in the bubble only needs the placement. Each placement ends
 * with shapeChanged(), after which the owner can read both regions from the children's current
 * positions.
 */
#include "app/recorder/FloatingOverlayView.h"

#include "app/recorder/MessageBubble.h"
#include "app/recorder/RecorderMenu.h"
#include "app/recorder/UnifiedRecorderView.h"
#include "platform/core/Log.h"
#include "platform/core/UserDefaults.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

QRegion regionOf(const QPainterPath &path)
{
    // Curves become a polygon with whole-pixel corners, so the region follows rounded edges only
    // approximately.
    return QRegion(path.toFillPolygon().toPolygon());
}

} // namespace

FloatingOverlayView::FloatingOverlayView(
    RecordingViewModel &viewModel, UserDefaults &defaults, QWidget *parent)
    : QWidget(parent)
    , ThemeClient(this)
    , model(viewModel)
    , defaults(defaults)
    , bar(new UnifiedRecorderView(viewModel, defaults, this))
    , bubble(new MessageBubble(viewModel, this))
{
    setObjectName(QStringLiteral("FloatingOverlayView"));
    setFixedSize(areaWidth, areaHeight);
    setAttribute(Qt::WA_TranslucentBackground);
    // Measuring comes first, since placeChildren() puts the bubble above measuredHeight and not
    // above the bar's live height.
    connect(bar, &UnifiedRecorderView::geometryChanged, this, [this] {
        measureBar();
        placeChildren();
    });
    connect(bubble, &MessageBubble::geometryChanged, this, &FloatingOverlayView::placeChildren);
    // The developer outline follows the key whenever the view is next drawn.
    connect(&model, &RecordingViewModel::messageChanged, this, [this] { update(); });
    // Done once by hand, as changes made while the children were constructed came before the
    // connections above.
    measureBar();
    bubble->refresh();
    placeChildren();
}

void FloatingOverlayView::measureBar()
{
    const double height = bar->height();
    // A bar without a height yet is ignored, and an unchanged height neither logs nor resets the
    // bubble's limit.
    if (height <= 0 || height == measuredHeight) {
        return;
    }
    measuredHeight = height;
    Log::line((measuredOnce ? QStringLiteral("📏 Recorder height updated: ")
                            : QStringLiteral("📏 Recorder height (initial): "))
        + QString::number(height, 'f', 1));
    measuredOnce = true;
    // The space left above the bar: with a bar of 40 and a spacing of 8, the bubble may use 200 -
    // 40 - 8 = 152.
    bubble->setAvailableHeight(this->height() - height - theme().spacing().small);
}

void FloatingOverlayView::placeChildren()
{
    bar->move((width() - bar->width()) / 2, height() - bar->height());
    // The bubble's lower edge sits a small spacing above the last measured top of the bar.
    const double offset = measuredHeight + theme().spacing().small;
    const int restingY = int(height() - offset) - bubble->height();
    // Coming in, the bubble slides down from just above the top edge; going, back up.
    const double travel = (1 - bubble->presence()) * (restingY + bubble->height());
    bubble->move((width() - bubble->width()) / 2, int(std::lround(restingY - travel)));
    update();
    // Emitted last, because the regions are computed from the positions set above.
    emit shapeChanged();
}

QRegion FloatingOverlayView::inputRegion() const
{
    QRegion region = bar->hitRegion().translated(bar->pos());
    region += bubble->hitRegion().translated(bubble->pos());
    return region;
}

QRegion FloatingOverlayView::visibleRegion() const
{
    QRegion region = regionOf(bar->visibleShape()).translated(bar->pos());
    // isHidden() and not isVisible(): the latter is also false while the panel itself is not yet
    // shown, which would leave the bubble out of shapes computed before the first show.
    if (!bubble->isHidden()) {
        region += regionOf(bubble->visibleShape()).translated(bubble->pos());
    }
    return region;
}

void FloatingOverlayView::paintEvent(QPaintEvent *)
{
    if (!defaults.boolForKey(RecorderMenu::devModeEnabledKey)) {
        return;
    }
    QPainter painter(this);
    QColor red(255, 59, 48);
    red.setAlphaF(0.3f);
    QPen pen(red, 1);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    // The half-pixel inset centres the 1 px pen on the outermost pixels, so no side is cut off.
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

void FloatingOverlayView::themeChanged()
{
    // The gap between bar and bubble comes from the theme's spacing.
    placeChildren();
}
