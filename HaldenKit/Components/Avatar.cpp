/*
 * Draws an avatar's face and runs the loading of its picture. Only the image kind has a loading
 * life: showing the widget, or changing its size case while visible, leads to startLoading(),
 * which asks the shared AvatarImageLoader for the picture at the current device pixel size. The
 * answer, immediate or later, goes through setPhase(), which keeps phase, picture and spinner
 * animation in step and requests a repaint, so paintEvent() only reads that state. The theme's
 * shadow token decides whether a graphics effect or paintEvent() draws the shadow.
 */
#include "HaldenKit/Components/Avatar.h"

#include "HaldenKit/Components/AvatarImageLoader.h"
#include "HaldenKit/Components/Icon.h"
#include "HaldenKit/Components/ShadowEffect.h"
#include "HaldenKit/Components/Spinner.h"
#include "HaldenKit/Components/Surface.h"
#include "HaldenKit/Theme/ReduceMotion.h"
#include "HaldenKit/Theme/ShadowPainter.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace HUI {

QString avatarInitials(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    // Stops early when the text runs out: toNextBoundary() then gives -1 and end keeps the last
    // boundary, so "A" yields "A" and an empty text yields an empty one.
    for (int clusters = 0; clusters < 2; ++clusters) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0) {
            break;
        }
        end = next;
    }
    return text.left(end).toUpper();
}

// The content is read according to the kind: a URL, a symbol name or the text the initials are cut
// from.
Avatar::Avatar(ContentKind contentKind, const QString &content, QWidget *parent)
    : QWidget(parent)
    , ThemeClient(this)
    , kind(contentKind)
    , value(content)
    , turn(new QVariantAnimation(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    turn->setStartValue(0.0);
    turn->setEndValue(360.0);
    turn->setLoopCount(-1);
    turn->setDuration(spinnerPeriodMs(theme()));
    connect(turn, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    applyAvatarShadow();
    // An unfetchable URL fails before anything is asked of the loader, since startLoading()
    // returns at once in the failed phase. No phaseChanged is emitted for it.
    if (kind == ContentKind::image && !AvatarImageLoader::isFetchable(QUrl(value))) {
        loadPhase = Phase::failed;
    }
}

Avatar::~Avatar()
{
    // The load callback captures this, so the avatar withdraws from the loader before it goes; a
    // download that only it awaited is aborted.
    AvatarImageLoader::shared().cancel(this);
}

Avatar *Avatar::image(const QString &src, QWidget *parent)
{
    return new Avatar(ContentKind::image, src, parent);
}

Avatar *Avatar::icon(const QString &symbolName, QWidget *parent)
{
    return new Avatar(ContentKind::icon, symbolName, parent);
}

Avatar *Avatar::initials(const QString &text, QWidget *parent)
{
    return new Avatar(ContentKind::initials, text, parent);
}

Avatar &Avatar::size(AvatarSize size)
{
    sizeCase = size;
    updateGeometry();
    // A hidden avatar waits for showEvent() to load, so a size set before showing costs no request
    // at the default size.
    if (isVisible()) {
        startLoading();
    }
    update();
    return *this;
}

Avatar &Avatar::square(bool isSquare)
{
    squareShape = isSquare;
    update();
    return *this;
}

Avatar &Avatar::opacity(double value)
{
    shownOpacity = std::clamp(value, 0.0, 1.0);
    update();
    return *this;
}

QSize Avatar::sizeHint() const
{
    const int side = int(sizeCase.rawValue());
    return {side, side};
}

QSize Avatar::pixelSize() const
{
    // Rounded up so the picture is never short of the pixels it covers: 28 points at a ratio of
    // 1.1 are 30.8, so 31 are requested.
    const int side = int(std::ceil(sizeCase.rawValue() * devicePixelRatioF()));
    return {side, side};
}

void Avatar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Each show compares the pixel size again, so a changed device pixel ratio is picked up here,
    // while an unchanged one starts nothing.
    startLoading();
}

void Avatar::startLoading()
{
    // A failed picture is not retried, and a size already requested is not requested twice,
    // whether it is still loading or already there.
    if (kind != ContentKind::image || loadPhase == Phase::failed
        || requestedPixels == pixelSize()) {
        return;
    }
    requestedPixels = pixelSize();
    AvatarImageLoader &loader = AvatarImageLoader::shared();
    loader.cancel(this);
    // Three answers are possible: a picture from the cache, a null image when it cannot be
    // fetched, or nothing yet, in which case the callback reports later through the event loop,
    // after the loading phase below is set.
    const std::optional<QImage> now
        = loader.load(QUrl(value), requestedPixels, this, [this](const QImage &image) {
              setPhase(image.isNull() ? Phase::failed : Phase::loaded, image);
          });
    if (now) {
        setPhase(now->isNull() ? Phase::failed : Phase::loaded, *now);
        return;
    }
    setPhase(Phase::loading);
}

// Replaces the picture on each call, so going back to loading after a size change drops the old
// one and shows the spinner. The signal goes out last, when the new state is complete, and also
// when the phase is the same as before.
void Avatar::setPhase(Phase phase, QImage image)
{
    loadPhase = phase;
    picture = std::move(image);
    if (phase == Phase::loading && !animationsFrozen()) {
        turn->start();
    } else {
        turn->stop();
    }
    update();
    emit phaseChanged(phase);
}

void Avatar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setOpacity(shownOpacity);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const Theme &current = theme();
    const double s = sizeCase.rawValue();
    // The face keeps its nominal side and is centred if the widget is larger: 20 points in a width
    // of 40 start at 10.
    const QRectF frame((width() - s) / 2, (height() - s) / 2, s, s);
    const double radius = sizeCase.squareCornerRadius(current);
    QPainterPath shape;
    if (squareShape) {
        shape.addRoundedRect(frame, radius, radius);
    } else {
        shape.addEllipse(frame);
    }
    const ShadowToken &shadow = current.components.avatar.shadow;
    // A graphics effect already draws the shadow from what is painted here, so painting it as well
    // would double it.
    if (!graphicsEffect() && !shadow.layers.empty()) {
        // The shadow stays within the square: painted under the face from the shape's alpha,
        // which the shared shadow cache blurs once for every avatar of this size and shape.
        const double scale = devicePixelRatioF();
        QImage silhouette(int(std::ceil(width() * scale)), int(std::ceil(height() * scale)),
            QImage::Format_ARGB32_Premultiplied);
        silhouette.setDevicePixelRatio(scale);
        silhouette.fill(Qt::transparent);
        {
            // The inner scope ends this painter before the silhouette is read below.
            QPainter shapePainter(&silhouette);
            shapePainter.setRenderHint(QPainter::Antialiasing);
            shapePainter.fillPath(shape, Qt::black);
        }
        painter.drawImage(
            QPointF(0, 0), sharedShadowLayer(silhouette, alphaChannel(silhouette), shadow));
    }
    painter.save();
    painter.setClipPath(shape);
    painter.fillRect(frame, current.components.avatar.bgColor.toQColor());
    const double inset = sizeCase.iconPadding(current);
    const QRectF iconBox = frame.adjusted(inset, inset, -inset, -inset);
    const QColor muted = current.fgColor.muted.toQColor();
    switch (kind) {
    case ContentKind::image:
        if (loadPhase == Phase::loaded) {
            painter.drawImage(frame, picture);
        } else if (loadPhase == Phase::failed) {
            paintSymbol(painter, iconBox,
                QStringLiteral("person.crop.circle.badge.exclamationmark"), iconBox.height(),
                muted);
        } else {
            // A medium spinner drawn at s ÷ control.large.size about the centre; it takes no
            // space of its own.
            const double spinnerScale = sizeCase.loadingScale(current);
            const double d = spinnerDiameter(SpinnerSize::medium, current);
            // With the origin at the centre, the scale shrinks or grows the spinner evenly around
            // it. A stopped animation, as with reduced motion, leaves it at angle 0.
            painter.translate(frame.center());
            painter.scale(spinnerScale, spinnerScale);
            Spinner::paintSpinner(painter, QRectF(-d / 2, -d / 2, d, d), current,
                SpinnerSize::medium,
                turn->state() == QAbstractAnimation::Stopped ? 0 : turn->currentValue().toDouble());
        }
        break;
    case ContentKind::icon:
        paintSymbol(painter, iconBox, value, iconBox.height(), muted);
        break;
    case ContentKind::initials:
        painter.setFont(sizeCase.initialsFont(current).font());
        painter.setPen(current.fgColor.default_.toQColor());
        painter.drawText(frame, Qt::AlignCenter, shownInitials());
        break;
    }
    // Drops the face's clip and the spinner's transform, so the border is drawn whole and in
    // widget coordinates.
    painter.restore();
    Surface {Color::clear(), current.components.avatar.borderColor, current.size().borderWidth.thin,
        squareShape ? radius : 0, !squareShape}
        .paint(painter, frame);
}

// A new theme can move the shadow from one way of drawing to the other and change the spinner's
// period, so both are derived again.
void Avatar::themeChanged()
{
    applyAvatarShadow();
    turn->setDuration(spinnerPeriodMs(theme()));
}

void Avatar::applyAvatarShadow()
{
    // Only a shadow that reaches beyond the avatar's square needs the graphics effect.
    const ShadowToken &shadow = theme().components.avatar.shadow;
    applyShadow(this, shadowMargins(shadow).isNull() ? ShadowToken::none() : shadow);
}

} // namespace HUI
