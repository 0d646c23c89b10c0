/*
 * Drives two independent timers: one shifts the level history, the other adds or removes one dot
 * at a time until the row has its new length. A tick that has more to do re-arms its timer before
 * it emits changed, so a slot that stops the cascade or reverses the resize cancels the timer
 * already pending. paint combines both states, taking a level for each dot by its index.
 */
#include "app/recorder/RecorderLevelDots.h"

#include "app/recorder/RecorderFade.h"

#include "HaldenKit/Theme/Theme.h"

#include <QPainter>

#include <cmath>

namespace {

// A full grow or shrink spreads over the count difference at half a step per tick.
constexpr qint64 tickMs()
{
    // 0.15 s over 5 steps, halved, is about 15 ms a step.
    return qint64(RecorderLevelDots::animationDuration
        / (RecorderLevelDots::dotsMaxCount - RecorderLevelDots::dotsMinCount) * 0.5 * 1000);
}

} // namespace

RecorderLevelDots::RecorderLevelDots(QObject *parent) : QObject(parent)
{
    for (int i = 0; i < dotsMinCount; ++i) {
        dotIds.push_back(QUuid::createUuid());
    }
}

RecorderLevelDots::~RecorderLevelDots()
{
    Clock::shared().cancel(cascadeTimer);
    Clock::shared().cancel(dotTimer);
}

double RecorderLevelDots::dotHeight(int index, int totalDots, float level)
{
    // d is 0 in the middle of the row and 1 at its ends, so the outer dots react half as strongly:
    // at level 1 in a row of nine, dot 4 is 24 high and dot 0 is 14. The max avoids a division by
    // zero for a single dot.
    const float d = std::abs(float(index) / float(std::max(totalDots - 1, 1)) - 0.5f) * 2.0f;
    const float weight = 1.0f - 0.5f * d;
    return double(level * weight) * 20.0 + 4.0;
}

float RecorderLevelDots::levelForDot(int index) const
{
    return index >= 0 && index < historyLength ? history[size_t(index)] : 0.0f;
}

void RecorderLevelDots::startCascade()
{
    Clock::shared().cancel(cascadeTimer);
    cascadeTimer = Clock::shared().after(cascadeIntervalMs, this, [this] { cascadeTick(); });
}

void RecorderLevelDots::stopCascade()
{
    Clock::shared().cancel(cascadeTimer);
    cascadeTimer = 0;
    history.fill(0.0f);
    emit changed();
}

void RecorderLevelDots::cascadeTick()
{
    // The oldest level wraps round to the back, where the latest overwrites it.
    std::rotate(history.begin(), history.begin() + 1, history.end());
    history.back() = latest;
    cascadeTimer = Clock::shared().after(cascadeIntervalMs, this, [this] { cascadeTick(); });
    emit changed();
}

void RecorderLevelDots::expandedChanged(bool expanded)
{
    // Cancelling first lets a reversal take over from the count reached so far.
    Clock::shared().cancel(dotTimer);
    dotTimer = 0;
    const bool done = expanded ? count() >= dotsMaxCount : dotsMinCount >= count();
    if (!done) {
        dotTimer
            = Clock::shared().after(tickMs(), this, [this, expanded] { resizeTick(expanded); });
    }
}

void RecorderLevelDots::resizeTick(bool expanded)
{
    dotTimer = 0;
    if (expanded) {
        dotIds.push_back(QUuid::createUuid());
    } else if (!dotIds.empty()) {
        // Dots come and go at the end, so the others keep their ids.
        dotIds.pop_back();
    }
    const bool done = expanded ? count() >= dotsMaxCount : dotsMinCount >= count();
    if (!done) {
        dotTimer
            = Clock::shared().after(tickMs(), this, [this, expanded] { resizeTick(expanded); });
    }
    emit changed();
}

double RecorderLevelDots::rowWidth(double spacing) const
{
    const int n = count();
    return n > 0 ? n * dotWidth + (n - 1) * spacing : 0;
}

void RecorderLevelDots::paint(QPainter &painter, const QRectF &rect, const Theme &theme,
    double spacing, bool expanded, double readiness) const
{
    const Color fill = expanded
        ? RecorderFade::mix(theme.fgColor.muted, theme.fgColor.default_, readiness)
        : theme.fgColor.default_;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill.toQColor());
    const int n = count();
    double x = rect.center().x() - rowWidth(spacing) / 2;
    for (int i = 0; i < n; ++i) {
        const double height = dotHeight(i, n, levelForDot(i));
        const QRectF capsule(x, rect.center().y() - height / 2, dotWidth, height);
        painter.drawRoundedRect(capsule, dotWidth / 2, dotWidth / 2);
        x += dotWidth + spacing;
    }
    painter.restore();
}
