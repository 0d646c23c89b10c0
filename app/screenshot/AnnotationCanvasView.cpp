/*
 * Shows the captured image with its annotations, zoomed and panned, and turns mouse, wheel and
 * pinch input into edits of the session. The session holds the annotation list, selection, tool
 * and zoom; the widget holds the pan, the gesture in progress and the open text editor. Input goes
 * from widget coordinates (y down) through view coordinates (y up) to image points, and painting
 * goes the other way. A press starts a gesture, moves update it and the release ends it; a new
 * shape stays in `current` until then. Session signals come back through sessionChanged(), which
 * marks the cached layer stale and repaints.
 */
#include "app/screenshot/AnnotationCanvasView.h"

#include "HaldenKit/Components/AccessibleRole.h"
#include "app/screenshot/GaussianBlur.h"
#include "app/screenshot/ScreenshotRenderer.h"
#include "app/screenshot/ScreenshotSession.h"
#include "app/screenshot/TextFieldContainer.h"
#include "platform/core/Log.h"

#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>
#include <QtMath>

#include <cmath>

namespace {
// Applied in setZoom(), which both the wheel and the pinch go through.
constexpr qreal minZoom = 0.25;
constexpr qreal maxZoom = 4;
const QColor selectionBlue(0, 122, 255);

qreal distance(QPointF a, QPointF b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

// Start and end of an arrow or a line, none for other kinds.
std::optional<std::pair<QPointF, QPointF>> endPoints(const Annotation &annotation)
{
    if (const auto *arrow = annotation.as<ArrowAnnotation>()) {
        return std::pair {arrow->startPoint, arrow->endPoint};
    }
    if (const auto *line = annotation.as<LineAnnotation>()) {
        return std::pair {line->startPoint, line->endPoint};
    }
    // An empty result also tells callers to treat the annotation as a box with four corner
    // handles.
    return std::nullopt;
}

// Kinds without end points are left unchanged.
void setEndPoint(Annotation &annotation, bool start, QPointF point)
{
    if (auto *arrow = annotation.as<ArrowAnnotation>()) {
        (start ? arrow->startPoint : arrow->endPoint) = point;
    } else if (auto *line = annotation.as<LineAnnotation>()) {
        (start ? line->startPoint : line->endPoint) = point;
    }
}

// Corner handles of a box in image space, in the order they are tried.
std::array<std::pair<ResizeHandle, QPointF>, 4> cornerHandles(const QRectF &b)
{
    // Names follow QRectF, where top() is the smaller y. Image space grows upward, so topLeft is
    // the lower-left corner on screen; resizeSelectedAnnotation() uses the same naming, and the
    // two must agree.
    return {{{ResizeHandle::topLeft, {b.left(), b.top()}},
        {ResizeHandle::topRight, {b.right(), b.top()}},
        {ResizeHandle::bottomRight, {b.right(), b.bottom()}},
        {ResizeHandle::bottomLeft, {b.left(), b.bottom()}}}};
}

// Gives a box with no negative side whichever way the drag went: from (30, 40) to (10, 15) it
// starts at (10, 15) and measures 20 by 25.
QRectF spanned(QPointF a, QPointF b)
{
    return QRectF(std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::abs(a.x() - b.x()),
        std::abs(a.y() - b.y()));
}
} // namespace

AnnotationCanvasView::AnnotationCanvasView(ScreenshotSession *owner, QWidget *parent)
    : QWidget(parent), session(owner)
{
    setObjectName(QStringLiteral("AnnotationCanvasView"));
    setFocusPolicy(Qt::StrongFocus);
    // The Tab stop that takes the tools' keys: a canvas to a screen reader, not a filler.
    HUI::setAccessibleRole(this, QAccessible::Canvas);
    setAccessibleName(QStringLiteral("Screenshot"));
    // Delivers moves without a pressed button, which the hover cursor depends on.
    setMouseTracking(true);
    setAttribute(Qt::WA_AcceptTouchEvents, false);
    // Without a session nothing is connected, and the event handlers test for one before they use
    // it.
    if (!owner) {
        return;
    }
    // Every published change repaints and lets an open text editor follow the colour.
    for (auto signal :
        {&ScreenshotSession::annotationsChanged, &ScreenshotSession::selectedAnnotationIdChanged,
            &ScreenshotSession::currentToolChanged, &ScreenshotSession::currentColorChanged,
            &ScreenshotSession::currentStrokeWidthChanged, &ScreenshotSession::markerCounterChanged,
            &ScreenshotSession::zoomLevelChanged, &ScreenshotSession::historyChanged,
            &ScreenshotSession::capturedImageChanged}) {
        connect(owner, signal, this, &AnnotationCanvasView::sessionChanged);
    }
    updateCursor(std::nullopt);
}

AnnotationCanvasView::~AnnotationCanvasView() = default;

ScreenshotSession *AnnotationCanvasView::manager() const
{
    return session;
}

// Qt skips clearing beneath an opaque widget, so the attribute may be set only when the colour has
// full alpha. The layer was filled with the old colour and has to be rebuilt.
void AnnotationCanvasView::setBackgroundColor(const QColor &color)
{
    background = color;
    setAttribute(Qt::WA_OpaquePaintEvent, color.alpha() == 255);
    invalidate();
}

// Falls back to 1 without a session, so divisions by the zoom stay defined.
qreal AnnotationCanvasView::zoom() const
{
    return session ? session->zoomLevel() : 1.0;
}

// The capture's rectangle in view space, centred and then shifted by the pan. A 200 point wide
// image at zoom 2 in an 800 wide widget starts at (800 - 400) / 2 = 200; one larger than the
// widget starts at a negative offset.
QRectF AnnotationCanvasView::imageRect() const
{
    const qreal z = zoom();
    const QSizeF size = session ? session->capturedImageSize() : QSizeF();
    return QRectF((width() - z * size.width()) * 0.5 + pan.x(),
        (height() - z * size.height()) * 0.5 + pan.y(), z * size.width(), z * size.height());
}

// Inverse of viewPoint(). With the image starting at 200 and zoom 2, view x 300 is image x 50.
// Without a capture there is no image space, and the point passes through unchanged.
QPointF AnnotationCanvasView::imagePoint(QPointF v) const
{
    if (!session || session->capturedImage().isNull()) {
        return v;
    }
    const QRectF r = imageRect();
    const qreal z = zoom();
    return {(v.x() - r.x()) / z, (v.y() - r.y()) / z};
}

QPointF AnnotationCanvasView::viewPoint(QPointF p) const
{
    if (!session || session->capturedImage().isNull()) {
        return p;
    }
    const QRectF r = imageRect();
    const qreal z = zoom();
    return {z * p.x() + r.x(), z * p.y() + r.y()};
}

// Flips y about the widget's height: in a 600 high widget, y 100 becomes 500.
QPointF AnnotationCanvasView::viewFromWidget(QPointF w) const
{
    return {w.x(), height() - w.y()};
}

// Flipping a rectangle also swaps its lower and upper edge, hence the extra subtraction of the
// height: y 100 and height 50 in a 600 high widget give 450. A negative height would pick the
// wrong edge, so the box is normalised first.
QRectF AnnotationCanvasView::widgetRect(const QRectF &v) const
{
    const QRectF n = v.normalized();
    return {n.x(), height() - n.y() - n.height(), n.width(), n.height()};
}

void AnnotationCanvasView::sessionChanged()
{
    if (session) {
        updateTextFieldColor(session->currentColor());
    }
    // The pointer's position is not known here; the next mouse move restores the hover shape.
    updateCursor(std::nullopt);
    invalidate();
}

// Needed whenever something the layer contains has changed: annotations, selection, zoom, pan,
// background or the text being edited. For a change to `current` alone a plain update() is enough,
// since the layer leaves it out.
void AnnotationCanvasView::invalidate()
{
    layerValid = false;
    update();
}

// The value is stored in the session, and the repaint follows from its zoomLevelChanged signal
// rather than from here.
void AnnotationCanvasView::setZoom(qreal value)
{
    if (session) {
        session->setZoomLevel(std::clamp(value, minZoom, maxZoom));
    }
}

// Tells paintScene() which annotation to leave out while the editor stands in its place. Empty for
// a new text, which is not in the list yet.
std::optional<QUuid> AnnotationCanvasView::editedId() const
{
    if (editor && editor->editingAnnotation()) {
        return editor->editingAnnotation()->id;
    }
    return std::nullopt;
}

// --- drawing ---------------------------------------------------------------------------------

QRect AnnotationCanvasView::coveredByCapture() const
{
    if (!session || session->capturedImage().isNull()) {
        return {};
    }
    // The widget pixels whole inside the capture's rectangle, less one all round: whatever the
    // rounding of its place and of the device pixel ratio, the capture replaces them.
    const QRectF r = widgetRect(imageRect());
    // A left edge at 10.3 gives first column 12, and a right edge at 50.6 gives last column 48;
    // QRect includes both corners.
    const QPoint first(qCeil(r.left()) + 1, qCeil(r.top()) + 1);
    const QPoint last(qFloor(r.right()) - 2, qFloor(r.bottom()) - 2);
    return QRect(first, last).intersected(rect());
}

// Paints from the bottom up: shadow, white frame, capture, outline. The caller must have checked
// that there is a session with a capture.
void AnnotationCanvasView::paintImage(QPainter &painter)
{
    const QImage &image = session->capturedImage();
    const QRectF r = widgetRect(imageRect());
    const QRectF frame = r.adjusted(-1, -1, 1, 1);
    // The capture is drawn in Source mode: nothing needs painting under the pixels it covers
    // whole. A capture larger than the canvas covers all of it, shadow, frame and outline too.
    const QRegion open = QRegion(rect()) - QRegion(coveredByCapture());
    const QRect framePixels = frame.toAlignedRect();

    // A soft shadow 2 below the frame, drawn only where the frame does not cover it.
    const QRect shadowBounds = frame.translated(0, 2).adjusted(-8, -8, 8, 8).toAlignedRect();
    // When the frame hides the shadow or the canvas shows no part of it, the eight rounded
    // rectangles are skipped.
    if (!((open & shadowBounds) - QRegion(framePixels)).isEmpty()) {
        painter.save();
        painter.setClipRegion(QRegion(rect()) - QRegion(framePixels));
        painter.setPen(Qt::NoPen);
        for (int i = 8; i >= 1; --i) {
            // The largest rectangle comes first and the smaller ones add to it, so the shadow
            // darkens towards the frame: alpha is 1 at i = 8 and 11 at i = 1.
            painter.setBrush(QColor(0, 0, 0, int(255 * 0.2 / 8 * (9 - i) / 4.5)));
            painter.drawRoundedRect(frame.translated(0, 2).adjusted(-i, -i, i, i), i, i);
        }
        painter.restore();
    }
    if (const QRegion framed = open & framePixels; !framed.isEmpty()) {
        painter.save();
        painter.setClipRegion(framed, Qt::IntersectClip);
        painter.fillRect(frame, Qt::white);
        painter.restore();
    }

    const qreal z = zoom();
    const qreal ratio = devicePixelRatioF();
    // The capture's size in device pixels: 400 by 300 at ratio 2 is 800 by 600. The cache limit
    // below is four times the widget's own area, also in device pixels.
    const QSize pixels = (r.size() * ratio).toSize();
    // The capture at the zoom is kept while it stays within a few screens' worth of pixels.
    const bool cacheable = qint64(pixels.width()) * pixels.height()
        <= 4 * qint64(width() * ratio) * qint64(height() * ratio);
    // Source mode must end with this block, because the translucent outline and the annotations
    // need normal blending.
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    if (pixels == image.size()) {
        // One to one: a cached copy would only cost a copy of the whole capture.
        scaledCapture = QPixmap();
        painter.drawImage(r.topLeft(), image);
    } else if (cacheable && !pixels.isEmpty()) {
        // A different image, zoom, device ratio or rounded size makes the copy stale. Panning
        // changes none of these, so it reuses the scaled pixels.
        if (scaledKey != image.cacheKey() || scaledZoom != z * ratio
            || scaledCapture.size() != pixels) {
            scaledCapture = QPixmap::fromImage(
                image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            // Without the ratio the pixmap would be drawn at its device size, twice too large at
            // ratio 2.
            scaledCapture.setDevicePixelRatio(ratio);
            scaledKey = image.cacheKey();
            scaledZoom = z * ratio;
        }
        painter.drawPixmap(r.topLeft(), scaledCapture);
    } else {
        // Past the limit the copy is released and the painter scales the image during the paint
        // instead.
        scaledCapture = QPixmap();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(r, image);
    }
    painter.restore();

    // The outline's pen reaches half a pixel either side of the capture's edge.
    if (!r.adjusted(1, 1, -1, -1).contains(QRectF(rect()))) {
        painter.setPen(QPen(QColor(0, 0, 0, int(255 * 0.1)), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(r);
    }
}

// Blurred pixels are kept by annotation id together with the image region they came from. Zooming
// and panning only stretch or shift them; moving or resizing the annotation changes the region and
// blurs anew.
void AnnotationCanvasView::paintBlur(QPainter &painter, const BlurAnnotation &blur)
{
    const QImage &image = session->capturedImage();
    const QRect region = ScreenshotRenderer::pixelRegion(image, blur.rect);
    if (region.isEmpty()) {
        return;
    }
    auto found = blurCache.find(blur.id);
    if (found == blurCache.end() || found->region != region) {
        QImage pixels = GaussianBlur::blurredRegion(image, region, GaussianBlur::screenshotSigma);
        if (pixels.isNull()) {
            // A failed blur is not cached, so the next paint tries again.
            return;
        }
        found = blurCache.insert(blur.id, {region, std::move(pixels)});
    }
    const QRectF r = widgetRect(imageRect());
    const qreal z = zoom();
    const qreal dpr = image.devicePixelRatio();
    // Region pixels divided by the image's ratio are points, and times the zoom they are widget
    // units: pixel 100 at ratio 2 and zoom 1.5 lies 75 right of the capture's edge. The region
    // counts downward like the widget, so nothing is flipped.
    const QRectF target(r.x() + z * region.x() / dpr, r.y() + z * region.y() / dpr,
        z * region.width() / dpr, z * region.height() / dpr);
    painter.drawImage(target, found->pixels);
}

// Expects the painter already in image space, so the squares and the outline grow and shrink with
// the zoom.
void AnnotationCanvasView::paintSelection(QPainter &painter, const Annotation &annotation) const
{
    auto square = [&painter](QPointF centre) {
        painter.setBrush(Qt::white);
        painter.drawRect(QRectF(centre.x() - 4, centre.y() - 4, 8, 8));
    };
    painter.setPen(QPen(selectionBlue, 2));
    if (const auto ends = endPoints(annotation)) {
        square(ends->first);
        square(ends->second);
        return;
    }
    const QRectF b = annotation.bounds();
    // The outline must not fill the annotation, and it is drawn before the squares because those
    // switch to a white brush.
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(b.adjusted(-2, -2, 2, 2));
    for (const auto &[handle, point] : cornerHandles(b)) {
        square(point);
    }
}

// Blurs go first and so lie under all other annotations, whatever their order in the list. The
// layer passes false for withCurrent, because paintEvent() draws the growing shape over it.
// Requires a session with a capture.
void AnnotationCanvasView::paintScene(QPainter &painter, bool withCurrent)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paintImage(painter);

    const std::vector<Annotation> &list = session->annotations();
    painter.save();
    // Keeps blurs inside the capture. The restore lifts this clip, so other annotations may reach
    // past its edge.
    painter.setClipRect(widgetRect(imageRect()), Qt::IntersectClip);
    for (const Annotation &annotation : list) {
        if (const auto *blur = annotation.as<BlurAnnotation>()) {
            paintBlur(painter, *blur);
        }
    }
    if (withCurrent && current && current->as<BlurAnnotation>()) {
        paintBlur(painter, *current->as<BlurAnnotation>());
    }
    painter.restore();

    const QRectF r = widgetRect(imageRect());
    const qreal z = zoom();
    painter.save();
    // Puts the origin at the capture's lower-left corner with y upward: at zoom 2, image point
    // (10, 20) lands 20 right of that corner and 40 above it.
    painter.translate(r.left(), r.bottom());
    painter.scale(z, -z);
    const std::optional<QUuid> edited = editedId();
    const Annotation *selected = session->selectedAnnotation();
    for (const Annotation &annotation : list) {
        // Skips the selection marks of the edited text as well.
        if (edited && annotation.id() == *edited) {
            continue;
        }
        // Blurs are already painted from the cache, but a selected one still gets its handles
        // here.
        if (!annotation.as<BlurAnnotation>()) {
            annotation.draw(painter);
        }
        if (selected && annotation.id() == selected->id()) {
            paintSelection(painter, annotation);
        }
    }
    if (withCurrent && current && !current->as<BlurAnnotation>()) {
        current->draw(painter);
    }
    painter.restore();
}

// Rebuilds the settled scene only when it was invalidated or the device size changed. A stale
// layer of the right size keeps its pixmap and is filled over.
void AnnotationCanvasView::ensureLayer()
{
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = size() * ratio;
    if (layerValid && layer.size() == pixels) {
        return;
    }
    if (layer.size() != pixels) {
        layer = QPixmap(pixels);
        layer.setDevicePixelRatio(ratio);
    }
    layer.fill(background);
    QPainter painter(&layer);
    paintScene(painter, false);
    layerValid = true;
}

// Paints everything afresh, including a shape still being drawn, without using or changing the
// layer. A text under edit is missing, as paintScene() skips it; without a capture the result is
// plain background.
QImage AnnotationCanvasView::renderFull()
{
    const qreal ratio = devicePixelRatioF();
    QImage image(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(background);
    if (session && !session->capturedImage().isNull()) {
        QPainter painter(&image);
        paintScene(painter, true);
    }
    return image;
}

void AnnotationCanvasView::paintEvent(QPaintEvent *event)
{
    if (!session || session->capturedImage().isNull()) {
        QPainter(this).fillRect(event->rect(), background);
        static bool logged = false;
        // One log line per run, as this branch would otherwise write on each repaint.
        if (!logged) {
            Log::line(QStringLiteral("⚠️ No captured image in manager"));
            logged = true;
        }
        return;
    }
    QPainter painter(this);
    if (!current || current->as<BlurAnnotation>()) {
        // Without a gesture nothing is painted twice, so the layer would only cost its own
        // buffer (on the first frame too); a blur being drawn lies under every other
        // annotation, so there is no layer to paint it over.
        for (const QRect &area : QRegion(event->rect()) - QRegion(coveredByCapture())) {
            painter.fillRect(area, background);
        }
        paintScene(painter, true);
        return;
    }
    // While a shape is being drawn, the rest comes from the layer, so a mouse move does not
    // repaint the other annotations.
    ensureLayer();
    painter.drawPixmap(0, 0, layer);
    if (current) {
        const QRectF r = widgetRect(imageRect());
        const qreal z = zoom();
        painter.setRenderHint(QPainter::Antialiasing);
        // Must match the transform in paintScene(), or the shape would jump when it is committed.
        painter.translate(r.left(), r.bottom());
        painter.scale(z, -z);
        current->draw(painter);
    }
}

// The widget area the growing shape may touch. Moves and commits repaint this instead of the whole
// canvas.
QRect AnnotationCanvasView::currentDirtyRect() const
{
    if (!current) {
        return {};
    }
    const qreal z = zoom();
    const QRectF b = current->bounds().normalized();
    // In y-up space the top-left of the normalised bounds is their lower-left corner, which is the
    // origin the view rectangle needs.
    const QPointF a = viewPoint(b.topLeft());
    const QRectF view(a.x(), a.y(), z * b.width(), z * b.height());
    // Allows for what draw() paints outside bounds(): a stroke of 4 at zoom 2 gives (4 + 20) * 2 +
    // 2 = 50.
    const qreal margin = (current->strokeWidth() + 20) * z + 2;
    return widgetRect(view).adjusted(-margin, -margin, margin, margin).toAlignedRect();
}

void AnnotationCanvasView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The y flip and the centring both depend on the widget's size, so the editor is placed again
    // and the layer is rebuilt.
    layoutTextField();
    invalidate();
}

// The canvas draws nothing that shows focus. QWidget's own handlers repaint it whole, and the
// window's first activation comes just after its first frame: a second full frame of a 4K
// capture then waits for the X server to take in the first.
void AnnotationCanvasView::focusInEvent(QFocusEvent *)
{
}

void AnnotationCanvasView::focusOutEvent(QFocusEvent *)
{
}

// --- input -----------------------------------------------------------------------------------

void AnnotationCanvasView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // An open text editor loses the keyboard but stays open.
    setFocus(Qt::MouseFocusReason);
    const QPointF view = viewFromWidget(event->position());
    const QPointF p = imagePoint(view);
    // Set on each left press and cleared on release. It anchors boxes being drawn and is the
    // reference for moves.
    dragStartPoint = p;
    if (!session) {
        return;
    }
    switch (session->currentTool()) {
    case AnnotationTool::hand:
        handleHandMouseDown(p);
        break;
    case AnnotationTool::text:
        // The editor is placed in view coordinates, so this tool gets the view point while the
        // others get the image point.
        handleTextToolClick(view);
        break;
    case AnnotationTool::numberedMarker:
        placeNumberedMarker(p);
        break;
    default:
        beginAnnotation(session->currentTool(), p);
        break;
    }
}

// Handles of the selected annotation are tried first, then its body, and last a new selection.
// Handles win because they lie on the edge, where the body could take the press.
void AnnotationCanvasView::handleHandMouseDown(QPointF p)
{
    // Ten view units at any zoom: at zoom 2 that is 5 image points.
    const qreal r = 10 / zoom();
    if (const Annotation *selected = session->selectedAnnotation()) {
        if (const auto ends = endPoints(*selected)) {
            if (distance(ends->first, p) < r) {
                // For arrows and lines topLeft stands for the start and bottomRight for the end,
                // whatever their real positions. resizeSelectedAnnotation() decodes it the same
                // way.
                resizeHandle = ResizeHandle::topLeft;
                resizeInitialBounds = selected->bounds();
                return;
            }
            if (distance(ends->second, p) < r) {
                resizeHandle = ResizeHandle::bottomRight;
                resizeInitialBounds = selected->bounds();
                return;
            }
        } else {
            const QRectF b = selected->bounds();
            for (const auto &[handle, point] : cornerHandles(b)) {
                if (distance(point, p) < r) {
                    resizeHandle = handle;
                    resizeInitialBounds = b;
                    // Keeps the corner from jumping to the pointer: a corner at 100 pressed at 97
                    // stores +3, so moving to 120 puts it at 123. End points store no offset and
                    // follow the pointer exactly.
                    resizeMouseOffset = point - p;
                    return;
                }
            }
        }
        if (selected->contains(p)) {
            isDraggingAnnotation = true;
            return;
        }
    }
    // A press on an unselected annotation only asks for the selection; dragging it takes a further
    // press.
    session->selectAnnotation(p);
    update();
}

// Starts a shape of no size at the press, or a path of one point. It stays in `current`, unknown
// to the session, until commitCurrentAnnotation().
void AnnotationCanvasView::beginAnnotation(AnnotationTool tool, QPointF p)
{
    const QColor c = session->currentColor();
    const qreal w = session->currentStrokeWidth();
    auto base = [&](auto annotation, QColor color, qreal width) {
        annotation.color = color;
        annotation.strokeWidth = width;
        return annotation;
    };
    switch (tool) {
    case AnnotationTool::arrow: {
        ArrowAnnotation a = base(ArrowAnnotation {}, c, w);
        a.startPoint = a.endPoint = p;
        current = a;
        break;
    }
    case AnnotationTool::line: {
        LineAnnotation a = base(LineAnnotation {}, c, w);
        a.startPoint = a.endPoint = p;
        current = a;
        break;
    }
    case AnnotationTool::rectangle: {
        RectangleAnnotation a = base(RectangleAnnotation {}, c, w);
        a.rect = QRectF(p, QSizeF(0, 0));
        current = a;
        break;
    }
    case AnnotationTool::blur: {
        // A blur takes neither the current colour nor the stroke width.
        BlurAnnotation a = base(BlurAnnotation {}, Qt::transparent, 0);
        a.rect = QRectF(p, QSizeF(0, 0));
        current = a;
        break;
    }
    case AnnotationTool::draw: {
        DrawPathAnnotation a = base(DrawPathAnnotation {}, c, w);
        a.points = {p};
        current = a;
        break;
    }
    case AnnotationTool::highlighter: {
        // The highlighter has a fixed width of 20 and ignores the session's stroke width.
        HighlighterAnnotation a = base(HighlighterAnnotation {}, c, 20);
        a.points = {p};
        current = a;
        break;
    }
    default:
        return;
    }
    update(currentDirtyRect());
}

// A marker is complete on the press and goes straight to the session, so the release finds no
// `current` to commit.
void AnnotationCanvasView::placeNumberedMarker(QPointF p)
{
    NumberedMarkerAnnotation marker;
    marker.color = session->currentColor();
    marker.strokeWidth = 0;
    marker.center = p;
    marker.number = session->markerCounter();
    marker.radius = 20;
    session->addNumberedMarker(marker);
    update();
}

void AnnotationCanvasView::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF p = imagePoint(viewFromWidget(event->position()));
    // With no left button held, the move only refreshes the hover cursor.
    if (!(event->buttons() & Qt::LeftButton)) {
        updateCursor(p);
        return;
    }
    if (isDraggingAnnotation) {
        moveSelectedAnnotation(p);
    } else if (!resizeHandle) {
        updateCurrentAnnotation(p);
    } else {
        resizeSelectedAnnotation(p);
    }
}

void AnnotationCanvasView::updateCurrentAnnotation(QPointF p)
{
    if (!current) {
        return;
    }
    // Taken before the shape changes: the union with the new area also erases what the old shape
    // covered.
    const QRect before = currentDirtyRect();
    const QPointF start = dragStartPoint.value_or(p);
    if (auto *arrow = current->as<ArrowAnnotation>()) {
        arrow->endPoint = p;
    } else if (auto *line = current->as<LineAnnotation>()) {
        line->endPoint = p;
    } else if (auto *rectangle = current->as<RectangleAnnotation>()) {
        // Spanned anew from the fixed start each time, so the drag may cross it in any direction.
        rectangle->rect = spanned(start, p);
    } else if (auto *blur = current->as<BlurAnnotation>()) {
        blur->rect = spanned(start, p);
    } else if (auto *path = current->as<DrawPathAnnotation>()) {
        path->points.push_back(p);
    } else if (auto *highlighter = current->as<HighlighterAnnotation>()) {
        highlighter->points.push_back(p);
    }
    if (current->as<BlurAnnotation>()) {
        update();
    } else {
        update(before.united(currentDirtyRect()));
    }
}

// Moves by the step since the last event and writes it to the session at once.
void AnnotationCanvasView::moveSelectedAnnotation(QPointF p)
{
    if (!dragStartPoint || !session || !session->selectedAnnotationId()) {
        return;
    }
    const QSizeF offset(p.x() - dragStartPoint->x(), p.y() - dragStartPoint->y());
    session->updateAnnotation(
        *session->selectedAnnotationId(), [offset](Annotation &a) { a.move(offset); });
    // The reference follows the pointer: positions 100, 104, 109 give steps of 4 and 5. Left at
    // 100, the second step would be 9 and the annotation would run ahead.
    dragStartPoint = p;
    update();
}

// Works from the box stored at the press, not the current one, so errors do not build up over many
// moves. A two-ended shape gets one end replaced instead of a new box.
void AnnotationCanvasView::resizeSelectedAnnotation(QPointF p)
{
    if (!session || !session->selectedAnnotationId() || !resizeHandle || !resizeInitialBounds
        || !session->selectedAnnotation()) {
        return;
    }
    const QPointF q = p + resizeMouseOffset.value_or(QPointF());
    const ResizeHandle handle = *resizeHandle;
    const QRectF b = *resizeInitialBounds;
    const QUuid id = *session->selectedAnnotationId();
    if (endPoints(*session->selectedAnnotation())) {
        if (handle == ResizeHandle::topLeft || handle == ResizeHandle::bottomRight) {
            session->updateAnnotation(id,
                [handle, q](Annotation &a) { setEndPoint(a, handle == ResizeHandle::topLeft, q); });
        }
        return;
    }
    QRectF target;
    switch (handle) {
    case ResizeHandle::topLeft:
        // The opposite corner stays fixed. With the right edge at 60, a pointer at 20 gives width
        // 40; a pointer at 80 gives width -20, a mirrored box that still spans 60 to 80.
        target = QRectF(q.x(), q.y(), b.right() - q.x(), b.bottom() - q.y());
        break;
    case ResizeHandle::topRight:
        target = QRectF(b.left(), q.y(), q.x() - b.left(), b.bottom() - q.y());
        break;
    case ResizeHandle::bottomLeft:
        target = QRectF(q.x(), b.top(), b.right() - q.x(), q.y() - b.top());
        break;
    case ResizeHandle::bottomRight:
        target = QRectF(b.left(), b.top(), q.x() - b.left(), q.y() - b.top());
        break;
    default:
        return;
    }
    // A step that leaves either side shorter than 10 is dropped and the last accepted size stays.
    // The absolute value lets mirrored boxes through once they are large enough.
    if (std::abs(target.width()) < 10 || std::abs(target.height()) < 10) {
        return;
    }
    session->updateAnnotation(id, [target](Annotation &a) {
        // A negative box would give a text a negative font size and a marker a negative
        // radius (mirrored, unhittable): these two take the box the corners span.
        const bool normalise = a.as<TextAnnotation>() || a.as<NumberedMarkerAnnotation>();
        a.resize(normalise ? target.normalized() : target);
    });
}

void AnnotationCanvasView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // Moves and resizes have already reached the session step by step, so only a newly drawn shape
    // is left to commit.
    if (isDraggingAnnotation || resizeHandle) {
        resizeInitialBounds.reset();
        resizeMouseOffset.reset();
        update();
    } else {
        commitCurrentAnnotation();
    }
    // Cleared last, after the test above has used them, so the next press starts with no gesture.
    isDraggingAnnotation = false;
    resizeHandle.reset();
    dragStartPoint.reset();
}

void AnnotationCanvasView::commitCurrentAnnotation()
{
    if (!current) {
        return;
    }
    // Must be read before the reset, since without a `current` the area is empty and a rejected
    // shape would stay on screen.
    const QRect dirty = currentDirtyRect();
    const Annotation annotation = *current;
    current.reset();
    bool commit = false;
    if (const auto ends = endPoints(annotation)) {
        // Sizes are in image points. An arrow or line has to be longer than 10 and the bounds of
        // other kinds over 5 on both sides, so a stray click adds nothing.
        commit = distance(ends->first, ends->second) > 10;
    } else {
        const QRectF b = annotation.bounds();
        commit = b.width() > 5 && b.height() > 5;
    }
    if (commit && session) {
        session->addAnnotation(annotation);
    }
    if (annotation.as<BlurAnnotation>()) {
        update();
    } else {
        update(dirty);
    }
}

void AnnotationCanvasView::wheelEvent(QWheelEvent *event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        qreal delta = event->pixelDelta().y();
        if (delta == 0) {
            // Without pixel deltas one wheel notch of 120 counts as 10, which changes the zoom by
            // 0.1, from 1 to 1.1.
            delta = event->angleDelta().y() / 120.0 * 10;
        }
        setZoom(zoom() + delta * 0.01);
        event->accept();
        return;
    }
    // Touchpad scrolling pans; a plain wheel and momentum are left alone.
    if (event->phase() == Qt::ScrollBegin || event->phase() == Qt::ScrollUpdate) {
        QPointF delta = event->pixelDelta();
        if (delta.isNull()) {
            // Angle deltas come in eighths of a degree, so this pans one unit per degree.
            delta = QPointF(event->angleDelta()) / 8.0;
        }
        pan.rx() += delta.x();
        // The pan is kept in y-up view space while the wheel reports y downward, hence the
        // opposite sign.
        pan.ry() -= delta.y();
        layoutTextField();
        invalidate();
        event->accept();
        return;
    }
    // Leaves the event to the parent widget.
    event->ignore();
}

bool AnnotationCanvasView::event(QEvent *event)
{
    if (event->type() == QEvent::NativeGesture) {
        auto *gesture = static_cast<QNativeGestureEvent *>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            // The pinch reports a relative change, so it multiplies: 0.1 at zoom 2 gives 2.2,
            // before setZoom() clamps it.
            setZoom(zoom() * (1 + gesture->value()));
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

// The hand tool's cursor alone depends on the position; an empty one means the position is unknown
// and gives the plain arrow.
void AnnotationCanvasView::updateCursor(std::optional<QPointF> p)
{
    if (!session) {
        return;
    }
    switch (session->currentTool()) {
    case AnnotationTool::text:
        setCursor(Qt::IBeamCursor);
        return;
    case AnnotationTool::hand:
        break;
    default:
        setCursor(Qt::CrossCursor);
        return;
    }
    if (!p) {
        setCursor(Qt::ArrowCursor);
        return;
    }
    // The same radius and handle points as in handleHandMouseDown(), so the cross appears where a
    // press would grab a handle.
    const qreal r = 10 / zoom();
    if (const Annotation *selected = session->selectedAnnotation()) {
        bool onHandle = false;
        if (const auto ends = endPoints(*selected)) {
            onHandle = distance(ends->first, *p) < r || distance(ends->second, *p) < r;
        } else {
            for (const auto &[handle, point] : cornerHandles(selected->bounds())) {
                onHandle = onHandle || distance(point, *p) < r;
            }
        }
        if (onHandle) {
            setCursor(Qt::CrossCursor);
            return;
        }
    }
    const auto &list = session->annotations();
    const bool over = std::any_of(
        list.rbegin(), list.rend(), [&](const Annotation &a) { return a.contains(*p); });
    // The open hand shows over any annotation, selected or not.
    setCursor(over ? Qt::OpenHandCursor : Qt::ArrowCursor);
}
