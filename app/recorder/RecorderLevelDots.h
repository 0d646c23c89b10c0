#pragma once

#include "platform/core/Clock.h"

#include <QObject>
#include <QRectF>
#include <QUuid>

#include <array>
#include <vector>

class QPainter;
class Theme;

// The recorder bar's level meter: a row of thin capsules that scrolls the recent input levels
// from right to left while recording, and grows from four to nine dots when the bar expands.
// Both timers run on the app's Clock.
class RecorderLevelDots : public QObject
{
    Q_OBJECT
public:
    static constexpr int dotsMinCount = 4;
    static constexpr int dotsMaxCount = 9;
    static constexpr int historyLength = 9;
    static constexpr double animationDuration = 0.15;
    static constexpr qint64 cascadeIntervalMs = 66;
    static constexpr double dotWidth = 3;

    explicit RecorderLevelDots(QObject *parent = nullptr);
    ~RecorderLevelDots() override;

    // Height in points of dot index in a row of totalDots at level (not clamped).
    static double dotHeight(int index, int totalDots, float level);

    const std::vector<QUuid> &dots() const { return dotIds; }
    int count() const { return int(dotIds.size()); }
    const std::array<float, historyLength> &audioLevelHistory() const { return history; }
    float latestAudioLevel() const { return latest; }
    float levelForDot(int index) const;
    bool isCascading() const { return cascadeTimer != 0; }
    bool isResizing() const { return dotTimer != 0; }

    // Reactions the bar wires to its watched values.
    void setLatestAudioLevel(float level) { latest = level; }
    void startCascade();
    // Stops the cascade and zeroes the history.
    void stopCascade();
    void expandedChanged(bool expanded);

    // Width and height of the row for the current count.
    double rowWidth(double spacing) const;
    // Draws the row centred in rect (a dot taller than the frame overflows it). readiness runs
    // from 0 (engine not ready: muted while expanded) to 1 (ready) during its fade.
    void paint(QPainter &painter, const QRectF &rect, const Theme &theme, double spacing,
        bool expanded, double readiness) const;

signals:
    void changed();

private:
    void cascadeTick();
    void resizeTick(bool expanded);

    std::vector<QUuid> dotIds;
    std::array<float, historyLength> history {};
    float latest = 0;
    Clock::TimerId cascadeTimer = 0;
    Clock::TimerId dotTimer = 0;
};
