#pragma once

#include "HaldenKit/Theme/ThemeClient.h"

#include <QWidget>

class QVariantAnimation;

namespace HUI {

// Opacity at progress into a 2 s cycle (0 ≤ progress < 2): 1 → 0.2 → 1, eased in and out.
double underlineNavPulseOpacity(double progress);

// A 24 × 16 pill in bgColor.neutral.muted with a thin borderColor.default edge that pulses
// while shown, in place of a count not loaded yet.
class UnderlineNavLoadingCounter
    : public QWidget
    , public ThemeClient
{
    Q_OBJECT
public:
    explicit UnderlineNavLoadingCounter(QWidget *parent = nullptr);

    double pulseOpacity() const;
    QVariantAnimation *pulse() const { return pulseAnimation; }

    QSize sizeHint() const override { return {24, 16}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QVariantAnimation *pulseAnimation;
};

} // namespace HUI
