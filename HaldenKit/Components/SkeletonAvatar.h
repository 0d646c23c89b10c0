#pragma once

#include "HaldenKit/Components/AvatarSize.h"
#include "HaldenKit/Theme/ThemeClient.h"

#include <QWidget>

class QVariantAnimation;

namespace HUI {

// max(borderRadius.small, min(s − 24, borderRadius.medium)).
double skeletonAvatarCornerRadius(AvatarSize size, const Theme &theme);
// Opacity of the band at distance dx from the shape's centre (positive towards the trailing
// side) with the band bandWidth wide and moved by phase: 0.3 at its edges, 0.65 in its middle,
// nothing outside it.
double skeletonAvatarBandOpacity(double dx, double bandWidth, double phase);

// An avatar not loaded yet: a circle or rounded square in components.skeletonLoader.bgColor,
// seen through a soft band that sweeps to the trailing side every 1.5 s while on screen; with
// reduced motion the band is 100 wide and still. Reads as one element "Loading avatar".
class SkeletonAvatar
    : public QWidget
    , public ThemeClient
{
    Q_OBJECT
public:
    explicit SkeletonAvatar(QWidget *parent = nullptr);

    using QWidget::size;
    SkeletonAvatar &size(AvatarSize size);
    SkeletonAvatar &square(bool isSquare = true);

    AvatarSize avatarSize() const { return sizeCase; }
    bool isSquare() const { return squareShape; }
    double bandWidth() const;
    double phase() const;
    QVariantAnimation *sweep() const { return sweepAnimation; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void themeChanged() override;

private:
    AvatarSize sizeCase = AvatarSize::s20;
    bool squareShape = false;
    QVariantAnimation *sweepAnimation;
};

} // namespace HUI
