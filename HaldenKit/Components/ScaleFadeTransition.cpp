#include "HaldenKit/Components/ScaleFadeTransition.h"

#include "HaldenKit/Components/ExpansionAnimator.h"
#include "HaldenKit/Theme/ReduceMotion.h"

#include <QGraphicsEffect>
#include <QPainter>
#include <QVariantAnimation>
#include <QWidget>

#include <algorithm>

namespace HUI {

// Draws the widget's own rendering scaled about the middle of its top edge, with its opacity.
class ScaleFadeEffect : public QGraphicsEffect
{
public:
    using QGraphicsEffect::QGraphicsEffect;

    void setFrame(const ScaleFadeFrame &next)
    {
        if (next == frame)
            return;
        frame = next;
        update();
    }

protected:
    void draw(QPainter *painter) override
    {
        QPoint offset;
        const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset);
        const QRectF source = sourceBoundingRect(Qt::LogicalCoordinates);
        painter->save();
        painter->setOpacity(painter->opacity() * frame.opacity);
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        const QPointF anchor(source.center().x(), source.top());
        painter->translate(anchor);
        painter->scale(frame.scale, frame.scale);
        painter->translate(-anchor);
        painter->drawPixmap(offset, pixmap);
        painter->restore();
    }

private:
    ScaleFadeFrame frame;
};

ScaleFadeFrame ScaleFadeFrame::at(double progress)
{
    const double p = std::clamp(progress, 0.0, 1.0);
    return {startScale + (1 - startScale) * p, p};
}

ScaleFadeTransition::ScaleFadeTransition(QWidget *target)
    : QObject(target)
    , target(target)
    , runner(platformDefaultRunner(
          this, [this](double value) { apply(value); }, [this] { apply(shown ? 1 : 0); }))
    , shown(target->isVisible())
    , current(shown ? 1 : 0)
{
}

ScaleFadeTransition::~ScaleFadeTransition()
{
    runner->stop();
}

void ScaleFadeTransition::show()
{
    shown = true;
    if (target) {
        target->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        target->show();
    }
    run(1);
}

void ScaleFadeTransition::hide()
{
    shown = false;
    // A click meant for what lies under a widget on its way out must reach it.
    if (target)
        target->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    run(0);
}

void ScaleFadeTransition::run(double to)
{
    runner->stop();
    if (reduceMotion() || animationsFrozen() || current == to) {
        apply(to);
        return;
    }
    // The first frame is drawn through the effect already, before the animation's first tick.
    apply(current);
    runner->setStartValue(current);
    runner->setEndValue(to);
    runner->start();
}

void ScaleFadeTransition::apply(double value)
{
    current = value;
    if (!target)
        return;
    const bool atRest = (shown && value >= 1) || (!shown && value <= 0);
    if (atRest) {
        // Plain again: no effect to compose every later paint through.
        target->setGraphicsEffect(nullptr);
        target->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        target->setVisible(shown);
        return;
    }
    if (!effect) {
        effect = new ScaleFadeEffect(target);
        target->setGraphicsEffect(effect);
    }
    effect->setFrame(ScaleFadeFrame::at(value));
}

} // namespace HUI
