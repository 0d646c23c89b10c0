/*
 * Lays avatars out in an overlapping row, the first on top. Each avatar sits in a holder widget of
 * its own; relayout() places the holders, fades the avatars and restacks them, and it runs after
 * each setter and each resize. Position and opacity come from two free functions that depend only
 * on position, count, size, variant and direction.
 */
#include "HaldenKit/Components/AvatarStack.h"

#include "HaldenKit/Components/Avatar.h"

#include <QGraphicsOpacityEffect>
#include <QVBoxLayout>

#include <cmath>

namespace HUI {

namespace {
constexpr double twoAvatarOverlapRatio = 0.55;
constexpr double cascadeThreePlusOverlapRatio = 0.85;
constexpr double stackOverlapRatio = 0.55;
constexpr double opacityStep = 0.15;
} // namespace

namespace {

// Qt cannot draw a graphics effect inside another one (QWidget::render, grabs and pictures come
// out empty), so an avatar fades itself, shadow included, and only a widget without an effect
// of its own gets an opacity effect.
void fade(QWidget *avatar, double opacity)
{
    if (auto *own = qobject_cast<Avatar *>(avatar)) {
        own->opacity(opacity);
        return;
    }
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(avatar->graphicsEffect());
    // A foreign effect is left in place, since setting another would delete it; such a widget is
    // not faded.
    if (!effect && avatar->graphicsEffect()) {
        return;
    }
    if (!effect) {
        effect = new QGraphicsOpacityEffect(avatar);
        avatar->setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
}

} // namespace

// The first two stay opaque and each later one loses another step: a cascade of four gives 1, 1,
// 0.85 and 0.7.
double avatarStackOpacity(int position, int count, AvatarStackVariant variant)
{
    if (variant == AvatarStackVariant::cascade && count >= 3 && position >= 2) {
        return 1 - (position - 1) * opacityStep;
    }
    return 1;
}

// The shift from an avatar's unoverlapped place, summed over the steps before it. In a cascade of
// three at size 40, the steps are 22 and 34, so the third moves by 56, from 80 to 24.
// Right-aligned rows shift the other way, towards the first avatar at the right end.
double avatarStackOffset(
    int position, int count, double size, AvatarStackVariant variant, bool rightAligned)
{
    double sum = 0;
    for (int step = 1; step <= position; ++step) {
        double ratio = stackOverlapRatio;
        if (variant == AvatarStackVariant::cascade) {
            ratio = count == 2 || step == 1 ? twoAvatarOverlapRatio : cascadeThreePlusOverlapRatio;
        }
        sum += size * ratio;
    }
    return rightAligned ? sum : -sum;
}

// Takes ownership of the avatars: the visible ones are reparented into holders, and those beyond
// the limit are deleted at once, so the caller must not use their pointers afterwards.
AvatarStack::AvatarStack(const QList<QWidget *> &avatars, QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    for (int i = 0; i < avatars.size(); ++i) {
        if (i >= maxVisibleAvatars) {
            delete avatars[i];
            continue;
        }
        auto *holder = new QWidget(this);
        auto *layout = new QVBoxLayout(holder);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(avatars[i]);
        holders << holder;
    }
    relayout();
}

AvatarStack &AvatarStack::variant(AvatarStackVariant variant)
{
    stackVariant = variant;
    relayout();
    return *this;
}

AvatarStack &AvatarStack::alignRight(bool value)
{
    rightAligned = value;
    relayout();
    return *this;
}

// Sets the side that overlaps and height are computed from; the avatars keep their own size.
AvatarStack &AvatarStack::size(AvatarSize size)
{
    avatarSize = size;
    relayout();
    updateGeometry();
    return *this;
}

double AvatarStack::opacityAt(int position) const
{
    return avatarStackOpacity(position, int(holders.size()), stackVariant);
}

QRect AvatarStack::avatarGeometry(int position) const
{
    const int n = int(holders.size());
    // Right-aligned rows hold the list reversed: the last avatar in the leading slot.
    const int slotIndex = rightAligned ? n - 1 - position : position;
    // The place without overlap is the total width of the slots to the left, whichever avatars
    // fill them.
    int x = 0;
    for (int slot = 0; slot < slotIndex; ++slot) {
        const int listPosition = rightAligned ? n - 1 - slot : slot;
        x += holders[listPosition]->sizeHint().width();
    }
    const QSize hint = holders[position]->sizeHint();
    const double s = avatarSize.rawValue();
    const double offset = avatarStackOffset(position, n, s, stackVariant, rightAligned);
    return QRect(int(std::lround(x + offset)), int(std::lround((s - hint.height()) / 2)),
        hint.width(), hint.height());
}

// The width is the full sum without overlap: three avatars of 40 ask for 120, although a cascade
// covers only 64 of it.
QSize AvatarStack::sizeHint() const
{
    int width = 0;
    for (QWidget *holder : holders) {
        width += holder->sizeHint().width();
    }
    return {width, int(avatarSize.rawValue())};
}

void AvatarStack::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

// Reads the avatar back from its holder's layout, so each holder must keep its one widget.
void AvatarStack::relayout()
{
    for (int k = 0; k < holders.size(); ++k) {
        holders[k]->setGeometry(avatarGeometry(k));
        fade(holders[k]->layout()->itemAt(0)->widget(), opacityAt(k));
    }
    // The first avatar on top, each later one beneath its predecessor.
    for (int k = int(holders.size()) - 1; k >= 0; --k) {
        holders[k]->raise();
    }
}

} // namespace HUI
