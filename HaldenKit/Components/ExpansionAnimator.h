#pragma once

#include "HaldenKit/Theme/EasingToken.h"

#include <QObject>

#include <functional>

class QGraphicsOpacityEffect;
class QVariantAnimation;
class QWidget;

namespace HUI {

// "The platform default": 0.2 s, ease-in-out (0.42, 0, 0.58, 1).
Animation platformDefaultAnimation();

// A runner of owner's in the platform default animation, handing each value to apply; when
// motion becomes reduced while it runs, it stops and finishNow draws the end at once.
QVariantAnimation *platformDefaultRunner(
    QObject *owner, std::function<void(double)> apply, std::function<void()> finishNow);

// Shows and hides content that unfolds under a row: its maximum height and opacity run from
// 0 to the full height and 1 (and back), and progress() drives a chevron. Tests step the
// animation with animation()->setCurrentTime.
class ExpansionAnimator : public QObject
{
    Q_OBJECT
public:
    ExpansionAnimator(QWidget *content, bool expanded, QObject *parent = nullptr);

    void setExpanded(bool expanded, bool animated = true);
    bool isExpanded() const { return expanded; }
    // 0 collapsed … 1 expanded, as drawn now.
    double progress() const { return current; }
    QVariantAnimation *animation() const { return runner; }

signals:
    void progressChanged(double progress);

private:
    void apply(double value);

    QWidget *content;
    QVariantAnimation *runner;
    QGraphicsOpacityEffect *fade = nullptr;
    bool expanded;
    double current;
};

} // namespace HUI
