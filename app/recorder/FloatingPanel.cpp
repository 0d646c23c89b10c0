#include "app/recorder/FloatingPanel.h"

#include "app/recorder/FloatingOverlayView.h"
#include "app/recorder/PanelGeometry.h"
#include "app/services/ShellNotifications.h"
#include "app/widgets/ThemedView.h"
#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/UserDefaults.h"
#include "platform/x11/PanelWindowHints.h"

#include "HaldenKit/Theme/ThemeEnvironment.h"

#include <QGuiApplication>
#include <QMoveEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace {

using Case = RecordingViewModel::State::Case;

double flipY()
{
    const QScreen *primary = QGuiApplication::primaryScreen();
    return primary ? primary->geometry().y() + primary->geometry().height() : 0;
}

std::vector<QRectF> visibleFrames()
{
    std::vector<QRectF> frames;
    for (const QScreen *screen : QGuiApplication::screens()) {
        frames.push_back(PanelGeometry::flipped(QRectF(screen->availableGeometry()), flipY()));
    }
    return frames;
}

QString number(double value)
{
    return QString::number(value, 'g', 10);
}

QString rectText(const QRectF &rect)
{
    return QStringLiteral("(%1, %2, %3, %4)")
        .arg(number(rect.x()), number(rect.y()), number(rect.width()), number(rect.height()));
}

// The screen the user works on: the one with the focused window, else the primary one.
QScreen *mainScreen()
{
    if (QWindow *focus = QGuiApplication::focusWindow()) {
        return focus->screen();
    }
    return QGuiApplication::primaryScreen();
}

} // namespace

FloatingPanel::FloatingPanel(RecordingViewModel &viewModel, ThemeManager &themeManager)
    : FloatingPanel(viewModel, themeManager, UserDefaults::standard())
{
}

FloatingPanel::FloatingPanel(RecordingViewModel &viewModel, ThemeManager &themeManager,
    UserDefaults &defaults, QWidget *parent)
    : QWidget(parent,
        Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
            | Qt::WindowDoesNotAcceptFocus)
    , model(viewModel)
    , defaults(defaults)
    , overlay(new FloatingOverlayView(viewModel, defaults))
    , translucent(!PanelWindowHints::isX11() || PanelWindowHints::compositorRunning())
{
    setObjectName(QStringLiteral("FloatingPanel"));
    setWindowTitle(QStringLiteral("Tavrin Recorder"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    // Unmanaged, the panel can never be given the focus by the compositor's window manager.
    if (PanelWindowHints::underXWayland()) {
        setWindowFlag(Qt::X11BypassWindowManagerHint);
        Log::line(QStringLiteral("🪟 Recorder panel bypasses the window manager on XWayland"));
    }
    // Decided before the native window exists: it picks the visual (32-bit with alpha or not).
    if (translucent) {
        setAttribute(Qt::WA_TranslucentBackground);
    }
    setFixedSize(panelWidth, panelHeight);
    setCursor(Qt::ArrowCursor);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ThemedView(themeManager, overlay));

    winId();
    windowHandle()->installEventFilter(this);
    restorePosition();
    connect(overlay, &FloatingOverlayView::shapeChanged, this, &FloatingPanel::applyShapes);
    applyShapes();
    watchScreens();
}

FloatingPanel::~FloatingPanel() = default;

QPoint FloatingPanel::qtPosition(const QPointF &origin) const
{
    const QRectF flipped
        = PanelGeometry::flipped(QRectF(origin, QSizeF(width(), height())), flipY());
    return flipped.topLeft().toPoint();
}

QPointF FloatingPanel::storedOrigin() const
{
    return PanelGeometry::flipped(QRectF(pos(), size()), flipY()).topLeft();
}

void FloatingPanel::setOrigin(const QPointF &origin)
{
    move(qtPosition(origin));
}

void FloatingPanel::restorePosition()
{
    const std::optional<double> x = defaults.numberValue(xKey);
    const std::optional<double> y = defaults.numberValue(yKey);
    if (!x || !y) {
        resetToDefaultPosition();
        return;
    }
    const QRectF frame(*x, *y, width(), height());
    if (PanelGeometry::qualifyingScreen(visibleFrames(), frame)) {
        Log::line(
            QStringLiteral("📍 Restoring panel position: x=%1, y=%2").arg(number(*x), number(*y)));
        setOrigin({*x, *y});
        return;
    }
    Log::line(
        QStringLiteral("⚠️ Saved position (%1, %2) is out of bounds, resetting to default")
            .arg(number(*x), number(*y)));
    resetToDefaultPosition();
}

void FloatingPanel::resetToDefaultPosition()
{
    QScreen *screen = mainScreen();
    if (!screen) {
        return;
    }
    const QRectF visible = PanelGeometry::flipped(QRectF(screen->availableGeometry()), flipY());
    const QPointF origin = PanelGeometry::defaultOrigin(visible, QSizeF(width(), height()));
    Log::line(QStringLiteral("🖥️ Screen bounds: ") + rectText(visible));
    Log::line(QStringLiteral("📍 Setting default panel position: x=%1, y=%2")
                  .arg(number(origin.x()), number(origin.y())));
    setOrigin(origin);
    defaults.set(xKey, origin.x());
    defaults.set(yKey, origin.y());
}

void FloatingPanel::validatePosition()
{
    if (PanelGeometry::qualifyingScreen(visibleFrames(), QRectF(storedOrigin(), QSizeF(size())))) {
        return;
    }
    Log::line(QStringLiteral("⚠️ Panel is out of bounds, resetting to default position"));
    resetToDefaultPosition();
}

void FloatingPanel::watchScreens()
{
    auto watch = [this](QScreen *screen) {
        connect(screen, &QScreen::geometryChanged, this, &FloatingPanel::screensChanged);
        connect(screen, &QScreen::availableGeometryChanged, this, &FloatingPanel::screensChanged);
    };
    for (QScreen *screen : QGuiApplication::screens()) {
        watch(screen);
    }
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [this, watch](QScreen *screen) {
        watch(screen);
        screensChanged();
    });
    // Queued: the screen is still listed while its removal is announced.
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, &FloatingPanel::screensChanged,
        Qt::QueuedConnection);
}

void FloatingPanel::screensChanged()
{
    Log::line(QStringLiteral("🖥️ Screen configuration changed, validating panel position"));
    validatePosition();
}

void FloatingPanel::orderFront()
{
    if (!isVisible()) {
        show();
    }
    raise();
}

void FloatingPanel::orderOut()
{
    hide();
}

void FloatingPanel::updateRecordingBarVisibility()
{
    // Only a stored Bool counts: another type written by hand reads as absent, that is false.
    const bool hideWhenInactive = defaults.boolValue(hideWhenInactiveKey).value_or(false);
    if (model.state().value == Case::idle && hideWhenInactive) {
        orderOut();
    } else {
        orderFront();
    }
}

void FloatingPanel::setHideRecordingBarWhenInactive(bool hide, UserDefaults &defaults)
{
    defaults.set(hideWhenInactiveKey, hide);
    NotificationCenter::shared().post(ShellNotifications::recordingBarVisibilityDidChange);
}

void FloatingPanel::applyShapes()
{
    const QPoint offset = overlay->mapTo(this, QPoint(0, 0));
    appliedInput = overlay->inputRegion().translated(offset);
    appliedBounding = translucent ? QRegion() : overlay->visibleRegion().translated(offset);
    QWindow *handle = windowHandle();
    if (!handle) {
        return;
    }
    if (!translucent) {
        PanelWindowHints::setBoundingShape(handle, appliedBounding);
    }
    PanelWindowHints::setInputShape(handle, appliedInput);
    update();
}

void FloatingPanel::showEvent(QShowEvent *event)
{
    // Sent before the window is mapped; the window manager reads these at the map, and drops
    // them whenever the panel is hidden, so they are written before every show.
    PanelWindowHints::prepareForMap(windowHandle());
    applyShapes();
    QWidget::showEvent(event);
    // Runs once the map request is out, on the same connection, so it reaches the window
    // manager after the map.
    QTimer::singleShot(0, this, [this] {
        if (isVisible()) {
            PanelWindowHints::requestStates(windowHandle());
        }
    });
    reshapeOnExpose = true;
}

bool FloatingPanel::eventFilter(QObject *watched, QEvent *event)
{
    // The window manager copies the shapes onto its frame only once it manages the window, and
    // it only hears of shape changes from then on; the first expose after a show comes after
    // that, so the shapes are given again there.
    if (watched == windowHandle() && event->type() == QEvent::Expose && reshapeOnExpose
        && windowHandle()->isExposed()) {
        reshapeOnExpose = false;
        applyShapes();
    }
    return QWidget::eventFilter(watched, event);
}

void FloatingPanel::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    const QPointF origin = storedOrigin();
    Log::line(
        QStringLiteral("📍 Panel moved to: (%1, %2)").arg(number(origin.x()), number(origin.y())));
    defaults.set(xKey, origin.x());
    defaults.set(yKey, origin.y());
}

void FloatingPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (event->oldSize().isValid() && event->oldSize() != event->size()) {
        Log::line(QStringLiteral("⚠️ Panel resized to: %1x%2")
                      .arg(event->size().width())
                      .arg(event->size().height()));
    }
}

void FloatingPanel::paintEvent(QPaintEvent *)
{
    if (translucent) {
        return;
    }
    // Without a compositor the window is cut to the bar and bubble; what shows at their
    // rounded edges is the surface colour rather than black.
    QPainter painter(this);
    painter.fillRect(rect(), HUI::themeFor(overlay).bgColor.default_.toQColor());
}
