#include "HaldenKit/Components/Avatar.h"

#include "HaldenKit/Components/AvatarImageLoader.h"
#include "HaldenKit/Components/Icon.h"
#include "HaldenKit/Components/RepaintBatch.h"
#include "HaldenKit/Components/ShadowEffect.h"
#include "HaldenKit/Components/Spinner.h"
#include "HaldenKit/Components/Surface.h"
#include "HaldenKit/Theme/ReduceMotion.h"
#include "HaldenKit/Theme/ShadowPainter.h"

#include <QCache>
#include <QDataStream>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace HUI {

namespace {

// The face with the avatar shadow drawn into it. Every picture of one size and shape has the
// same alpha, so the shadows are blurred once for them all: the blur costs more than the rest of
// a face, and pictures arriving together have many faces drawn in one frame.
QImage shadowedFace(const QImage &face, const ShadowToken &token)
{
    if (token.layers.empty()) {
        return face;
    }
    return primerShadow(face, token, sharedShadowLayer(face, alphaChannel(face), token));
}

// Names a face with its spinner at one step: the face's image (shared by the avatars that look
// the same), the step, and the spinner's colour and device sizes in 64ths of a pixel.
struct SpinningFaceKey
{
    qint64 face;
    int milliDegrees;
    QRgb colour;
    int diameter;
    int stroke;
    bool operator==(const SpinningFaceKey &) const = default;
};

size_t qHash(const SpinningFaceKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.face, key.milliDegrees, key.colour, key.diameter, key.stroke);
}

// Faces that look the same as one shared image, so that the frames of their spinner drawn
// into it serve them all.
QImage sharedFace(const QImage &face)
{
    static QCache<size_t, QImage> faces(4 * 1024 * 1024);
    const size_t hash = qHashMulti(0,
        QByteArrayView(reinterpret_cast<const char *>(face.constBits()), face.sizeInBytes()),
        face.width(), face.height(), face.devicePixelRatio());
    if (const QImage *known = faces.object(hash);
        known && known->devicePixelRatio() == face.devicePixelRatio() && *known == face) {
        return *known;
    }
    faces.insert(hash, new QImage(face), int(face.sizeInBytes()));
    return face;
}

// The border alone, on a transparent image of device's pixels and ratio, to be laid over a face:
// every face of one size and shape has the same, and its antialiased ring was a third of
// drawing a face.
QImage borderRing(const QPaintDevice &device, const QRectF &frame, const Surface &border)
{
    QByteArray key;
    {
        QDataStream out(&key, QIODevice::WriteOnly);
        out << device.width() << device.height() << device.devicePixelRatio() << frame
            << quint64(border.border.toQColor().rgba64()) << border.borderWidth << border.radius
            << border.ellipse;
    }
    static QCache<QByteArray, QImage> rings(1024 * 1024);
    if (const QImage *known = rings.object(key)) {
        return *known;
    }
    const double scale = device.devicePixelRatio();
    // An image's metrics are its pixels.
    QImage ring(device.width(), device.height(), QImage::Format_ARGB32_Premultiplied);
    ring.setDevicePixelRatio(scale);
    ring.fill(Qt::transparent);
    QPainter painter(&ring);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    border.paint(painter, frame);
    painter.end();
    rings.insert(key, new QImage(ring), int(ring.sizeInBytes()));
    return ring;
}

// The avatar's shape as coverage, on an Alpha8 image of face's pixels and ratio: every face of
// one size and shape has the same.
QImage shapeCoverage(const QImage &face, const QRectF &frame, bool square, double radius)
{
    QByteArray key;
    {
        QDataStream out(&key, QIODevice::WriteOnly);
        out << face.width() << face.height() << face.devicePixelRatio() << frame << square
            << radius;
    }
    static QCache<QByteArray, QImage> shapes(256 * 1024);
    if (const QImage *known = shapes.object(key)) {
        return *known;
    }
    QImage coverage(face.size(), QImage::Format_Alpha8);
    coverage.setDevicePixelRatio(face.devicePixelRatio());
    coverage.fill(0);
    QPainter painter(&coverage);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    if (square) {
        shape.addRoundedRect(frame, radius, radius);
    } else {
        shape.addEllipse(frame);
    }
    painter.fillPath(shape, Qt::black);
    painter.end();
    shapes.insert(key, new QImage(coverage), int(coverage.sizeInBytes()));
    return coverage;
}

// Scales each premultiplied pixel of face by the coverage at it.
void keepInside(QImage &face, const QImage &coverage)
{
    Q_ASSERT(
        face.format() == QImage::Format_ARGB32_Premultiplied && face.size() == coverage.size());
    for (int y = 0; y < face.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(face.scanLine(y));
        const uchar *alpha = coverage.constScanLine(y);
        for (int x = 0; x < face.width(); ++x) {
            const uint a = alpha[x];
            if (a == 255) {
                continue;
            }
            const QRgb p = line[x];
            const auto scaled = [a](int channel) { return int((uint(channel) * a + 127) / 255); };
            line[x]
                = qRgba(scaled(qRed(p)), scaled(qGreen(p)), scaled(qBlue(p)), scaled(qAlpha(p)));
        }
    }
}

} // namespace

QString avatarInitials(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (int clusters = 0; clusters < 2; ++clusters) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0) {
            break;
        }
        end = next;
    }
    return text.left(end).toUpper();
}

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
    // A turn changes only the spinner's square, and the spinners of a page of avatars turn
    // together: they are repainted as one.
    connect(turn, &QVariantAnimation::valueChanged, this,
        [this] { RepaintBatch::update(this, spinnerBounds()); });
    applyAvatarShadow();
    if (kind == ContentKind::image && !AvatarImageLoader::isFetchable(QUrl(value))) {
        loadPhase = Phase::failed;
    }
}

Avatar::~Avatar()
{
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
    redrawFace();
    updateGeometry();
    if (isVisible()) {
        startLoading();
    }
    update();
    return *this;
}

Avatar &Avatar::square(bool isSquare)
{
    squareShape = isSquare;
    redrawFace();
    update();
    return *this;
}

Avatar &Avatar::opacity(double value)
{
    shownOpacity = std::clamp(value, 0.0, 1.0);
    keyShadow();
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
    const int side = int(std::ceil(sizeCase.rawValue() * devicePixelRatioF()));
    return {side, side};
}

void Avatar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    startLoading();
}

void Avatar::startLoading()
{
    if (kind != ContentKind::image || loadPhase == Phase::failed
        || requestedPixels == pixelSize()) {
        return;
    }
    requestedPixels = pixelSize();
    AvatarImageLoader &loader = AvatarImageLoader::shared();
    loader.cancel(this);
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

void Avatar::setPhase(Phase phase, QImage image)
{
    loadPhase = phase;
    picture = std::move(image);
    redrawFace();
    if (phase == Phase::loading && !animationsFrozen()) {
        turn->start();
    } else {
        turn->stop();
    }
    // Pictures decoded together arrive in one turn, amid the spinners' repaints.
    RepaintBatch::update(this, rect());
    emit phaseChanged(phase);
}

void Avatar::paintEvent(QPaintEvent *)
{
    const Theme &current = theme();
    const double s = sizeCase.rawValue();
    const QRectF frame((width() - s) / 2, (height() - s) / 2, s, s);
    // Everything but the spinner only changes with the avatar's state, and a page of spinning
    // avatars repaints all of them each frame: the rest is drawn once and blitted.
    const double scale = devicePixelRatioF();
    const QSize pixels(int(std::ceil(width() * scale)), int(std::ceil(height() * scale)));
    if (face.size() != pixels || face.devicePixelRatio() != scale) {
        face = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        face.setDevicePixelRatio(scale);
        face.fill(Qt::transparent);
        paintFace(face, frame, current);
        if (!graphicsEffect()) {
            face = shadowedFace(face, current.components.avatar.shadow);
        }
        if (kind == ContentKind::image && loadPhase == Phase::loading) {
            face = sharedFace(face);
        }
    }
    const bool spinning = kind == ContentKind::image && loadPhase == Phase::loading;
    QPainter painter(this);
    painter.setOpacity(shownOpacity);
    if (!spinning) {
        painter.drawImage(QPointF(0, 0), face);
        return;
    }
    const double angle
        = turn->state() == QAbstractAnimation::Stopped ? 0 : turn->currentValue().toDouble();
    // On a raster target at whole device pixels the face and its spinner are one blit of a
    // frame shared by every avatar that looks the same: two blits were most of a loading
    // avatar's paint.
    const QTransform device = painter.deviceTransform();
    if (painter.paintEngine() && painter.paintEngine()->type() == QPaintEngine::Raster
        && device.type() <= QTransform::TxScale && qFuzzyCompare(device.m11(), scale)
        && qFuzzyCompare(device.m22(), scale) && device.dx() == std::floor(device.dx())
        && device.dy() == std::floor(device.dy())) {
        painter.drawImage(QPointF(0, 0), spinningFace(current, frame, angle));
        return;
    }
    painter.drawImage(QPointF(0, 0), face);
    paintSpinner(painter, current, frame, angle);
}

void Avatar::paintSpinner(
    QPainter &painter, const Theme &current, const QRectF &frame, double angle) const
{
    // A medium spinner drawn at s ÷ control.large.size about the centre; it takes no space of
    // its own and lies inside the shape, so it is drawn unclipped, as a plain blit.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const double spinnerScale = sizeCase.loadingScale(current);
    const double d = spinnerDiameter(SpinnerSize::medium, current);
    painter.translate(frame.center());
    painter.scale(spinnerScale, spinnerScale);
    Spinner::paintSpinner(
        painter, QRectF(-d / 2, -d / 2, d, d), current, SpinnerSize::medium, angle);
}

QImage Avatar::spinningFace(const Theme &current, const QRectF &frame, double angle) const
{
    const double stepAngle = spinnerStepAngle(angle);
    const SpinningFaceKey key {face.cacheKey(), qRound(stepAngle * 1000),
        current.fgColor.muted.toQColor().rgba(),
        qRound(spinnerDiameter(SpinnerSize::medium, current) * sizeCase.loadingScale(current) * 64),
        qRound(spinnerStrokeWidth(SpinnerSize::medium, current) * 64)};
    static QCache<SpinningFaceKey, QImage> frames(8 * 1024 * 1024);
    if (const QImage *known = frames.object(key)) {
        return *known;
    }
    QImage made = face.copy();
    QPainter painter(&made);
    paintSpinner(painter, current, frame, stepAngle);
    painter.end();
    frames.insert(key, new QImage(made), int(made.sizeInBytes()));
    return made;
}

void Avatar::paintFace(QImage &target, const QRectF &frame, const Theme &current) const
{
    QPainter painter(&target);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const double radius = sizeCase.squareCornerRadius(current);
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
    painter.end();
    // Drawn unclipped, then cut to the shape: a fill clipped to an antialiased path is split into
    // so many spans that Qt hands it to its thread pool and waits, and the GUI thread then loses
    // its core to the worker it woke. The cut also leaves no background fringe at the edge.
    keepInside(target, shapeCoverage(target, frame, squareShape, radius));
    const Surface border {Color::clear(), current.components.avatar.borderColor,
        current.size().borderWidth.thin, squareShape ? radius : 0, !squareShape};
    painter.begin(&target);
    painter.drawImage(QPointF(0, 0), borderRing(target, frame, border));
}

QRect Avatar::spinnerBounds() const
{
    const Theme &current = theme();
    const double d = spinnerDiameter(SpinnerSize::medium, current) * sizeCase.loadingScale(current);
    // One pixel more on each side holds the antialiased edge and the sprite's sub-pixel shift.
    return QRectF((width() - d) / 2, (height() - d) / 2, d, d)
        .toAlignedRect()
        .adjusted(-1, -1, 1, 1);
}

void Avatar::redrawFace()
{
    face = {};
    ++faceState;
    keyShadow();
}

void Avatar::keyShadow()
{
    if (auto *effect = qobject_cast<ShadowEffect *>(graphicsEffect())) {
        // The spinner lies inside the opaque shape: only the face and the opacity move the alpha.
        effect->setAlphaKey((faceState << 21) + quint64(std::llround(shownOpacity * 1e6)) + 1);
    }
}

void Avatar::applyAvatarShadow()
{
    // A shadow that stays within the avatar's square is drawn into its face. Only one that
    // reaches beyond needs the graphics effect, whose bookkeeping costs more than the avatar's
    // own painting when a page of avatars turns its spinners.
    const ShadowToken &shadow = theme().components.avatar.shadow;
    applyShadow(this, shadowMargins(shadow).isNull() ? ShadowToken::none() : shadow);
    keyShadow();
}

void Avatar::themeChanged()
{
    applyAvatarShadow();
    redrawFace();
    turn->setDuration(spinnerPeriodMs(theme()));
}

} // namespace HUI
