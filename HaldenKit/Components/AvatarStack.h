#pragma once

#include "HaldenKit/Components/AvatarSize.h"

#include <QWidget>

namespace HUI {

enum class AvatarStackVariant { cascade, stack };

// Opacity of the avatar at position p of n: a cascade of three or more fades 0.15 a step from
// the third on; everything else is opaque.
double avatarStackOpacity(int position, int count, AvatarStackVariant variant);
// Horizontal drawing offset of position p: steps of 0.55 × s (a cascade's later steps 0.85 × s
// when it has three or more), towards the leading edge, or the trailing one when right-aligned.
double avatarStackOffset(
    int position, int count, double size, AvatarStackVariant variant, bool rightAligned);

// Up to five overlapping avatars in a row s high; the rest are dropped without a count. Offsets
// move only the drawing: the row keeps the avatars' unshifted slots, each a holder the avatar
// moves in. A HUI::Avatar fades itself and keeps its own shadow; another widget gets an opacity
// effect unless it has an effect of its own.
class AvatarStack : public QWidget
{
    Q_OBJECT
public:
    // Takes ownership of the avatars (any widgets); list order, first on top.
    explicit AvatarStack(const QList<QWidget *> &avatars, QWidget *parent = nullptr);

    AvatarStack &variant(AvatarStackVariant variant);
    AvatarStack &alignRight(bool rightAligned = true);
    // Row height and overlap arithmetic only; the avatars keep their own size.
    AvatarStack &size(AvatarSize size);

    static constexpr int maxVisibleAvatars = 5;
    int visibleCount() const { return int(holders.size()); }
    // Where the avatar at list position k is drawn, in this widget's coordinates.
    QRect avatarGeometry(int position) const;
    double opacityAt(int position) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void relayout();

    QList<QWidget *> holders; // list order
    AvatarStackVariant stackVariant = AvatarStackVariant::cascade;
    bool rightAligned = false;
    AvatarSize avatarSize = AvatarSize::s20;
};

} // namespace HUI
