/*
 * Turns a press on a row into a toggle of the nearest container and rotates a chevron to match.
 * The press only calls toggleOpen(); the chevron and the accessibility notice wait for the
 * container's openChanged, so a change made elsewhere has the same effect. A parent change runs
 * attach(), which renews the connections. The chevron paints from angle, which is written both by
 * the animation and by direct jumps to an end position.
 */
#include "HaldenKit/Components/DetailsSummary.h"

#include "HaldenKit/Components/Details.h"
#include "HaldenKit/Components/ExpansionAnimator.h"
#include "HaldenKit/Components/Icon.h"
#include "HaldenKit/Components/TextScope.h"
#include "HaldenKit/Theme/ReduceMotion.h"
#include "HaldenKit/Theme/ThemeEnvironment.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVariantAnimation>

namespace HUI {

namespace {

// The chevron, drawn turned by its summary's angle.
class Chevron : public QWidget
{
public:
    Chevron(DetailsSummary *owner, QWidget *parent) : QWidget(parent), owner(owner)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Theme &t = themeFor(this);
        const double side = t.typography().bodySmall().size;
        // With the origin moved to the middle, the rotation is about the glyph's centre: a side of
        // 12 draws from -6 to 6 both ways, and 90 degrees turns the right-pointing symbol to point
        // down.
        painter.translate(width() / 2.0, height() / 2.0);
        painter.rotate(owner->chevronAngle());
        paintSymbol(painter, QRectF(-side / 2, -side / 2, side, side),
            QStringLiteral("chevron.right"), side, t.fgColor.muted.toQColor());
    }

private:
    DetailsSummary *owner;
};

} // namespace

DetailsSummary::DetailsSummary(QWidget *label, QWidget *parent)
    : Pressable({}, parent)
    , AccessibleControl(this)
    , labelWidget(label)
    , glyph(new Chevron(this, this))
    , row(new QHBoxLayout(this))
    , turn(new QVariantAnimation(this))
{
    // Reads container at press time, so the same action still serves after a move to another one;
    // outside a container a press toggles nothing.
    setAction([this] {
        if (container) {
            container->toggleOpen();
        }
    });
    markTextScope(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const Animation motion = platformDefaultAnimation();
    turn->setEasingCurve(motion.curve);
    turn->setDuration(motion.durationMs);
    connect(turn, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        angle = value.toDouble();
        glyph->update();
    });
    // Stopping the animation leaves the angle wherever it had got to, so when reduced motion comes
    // on mid-turn the end position is set by hand.
    connect(&ReduceMotionNotifier::shared(), &ReduceMotionNotifier::changed, this, [this] {
        if (reduceMotion() && turn->state() != QAbstractAnimation::Stopped) {
            turn->stop();
            angle = isOpen() ? 90 : 0;
            glyph->update();
        }
    });
    label->setParent(this);
    // Presses on the label have to fall through to the row, which is what handles them.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(glyph, 0, Qt::AlignVCenter);
    row->addWidget(label, 1, Qt::AlignVCenter | Qt::AlignLeft);
    relayout();
}

DetailsSummary::DetailsSummary(const QString &label, QWidget *parent)
    : DetailsSummary(new Text(label), parent)
{
    setAccessibleName(label);
}

DetailsSummary &DetailsSummary::padding(Qt::Edges edges, std::optional<double> length)
{
    customPadding = detailsPadding(customPadding, defaultPadding(), edges, length);
    relayout();
    return *this;
}

QMarginsF DetailsSummary::defaultPadding() const
{
    const SpacingTokens &s = theme().spacing();
    return {s.large, s.medium, s.large, s.medium};
}

QMarginsF DetailsSummary::effectivePadding() const
{
    return customPadding.value_or(defaultPadding());
}

bool DetailsSummary::isOpen() const
{
    return container && container->isOpen();
}

bool DetailsSummary::showsChevron() const
{
    return !container || container->showsChevron();
}

QAccessible::State DetailsSummary::accessibleState() const
{
    QAccessible::State state;
    state.expandable = true;
    state.expanded = isOpen();
    return state;
}

void DetailsSummary::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ParentChange) {
        attach();
    }
    Pressable::changeEvent(event);
}

void DetailsSummary::attach()
{
    if (container) {
        disconnect(container, nullptr, this, nullptr);
    }
    container = Details::nearest(this);
    if (container) {
        connect(container, &Details::openChanged, this, [this](bool open) { openChanged(open); });
        connect(container, &Details::chevronVisibilityChanged, this, [this] { relayout(); });
    }
    // Ends a turn begun under the old container, whose next value would overwrite the angle set
    // here.
    turn->stop();
    angle = isOpen() ? 90 : 0;
    relayout();
}

void DetailsSummary::openChanged(bool open)
{
    turn->stop();
    if (reduceMotion()) {
        angle = open ? 90 : 0;
        glyph->update();
    } else {
        // An interrupted turn goes on from where it stands: closing at 40 degrees runs from 40 to
        // 0 and does not jump to 90 first.
        turn->setStartValue(angle);
        turn->setEndValue(open ? 90.0 : 0.0);
        turn->start();
    }
    // A set bit names what changed, not the new value: expanded is true here on closing too, and
    // accessibleState() gives the actual state.
    QAccessible::State changed;
    changed.expanded = true;
    announceStateChange(changed);
}

void DetailsSummary::relayout()
{
    const Theme &t = theme();
    const QMarginsF pad = effectivePadding();
    row->setContentsMargins(
        qRound(pad.left()), qRound(pad.top()), qRound(pad.right()), qRound(pad.bottom()));
    row->setSpacing(int(t.spacing().small));
    const int side = qRound(t.typography().bodySmall().size);
    glyph->setFixedSize(side, side);
    // A hidden glyph takes no room in the row, so the label then starts right at the left padding.
    glyph->setVisible(showsChevron());
    passTextStyleDown(this, textStyle(tokenFont(t.typography().bodyMedium()), t.fgColor.default_));
    update();
}

void DetailsSummary::themeChanged()
{
    relayout();
    Pressable::themeChanged();
}

void DetailsSummary::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The label and chevron are child widgets that paint themselves, which leaves the focus ring
    // to draw here.
    paintFocusRing(painter, rect(), theme().size().borderRadius.medium);
}

} // namespace HUI
