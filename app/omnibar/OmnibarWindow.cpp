#include "app/omnibar/OmnibarWindow.h"

#include "app/dictation/DeferredTextCapture.h"
#include "app/omnibar/OmnibarNotifications.h"
#include "app/omnibar/OmnibarView.h"
#include "app/services/AnalyticsManager.h"
#include "app/services/ShellNotifications.h"
#include "app/services/ThemeManager.h"
#include "app/widgets/ThemedView.h"
#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/UserDefaults.h"
#include "platform/x11/PanelWindowHints.h"

#include "HaldenKit/Theme/ThemeEnvironment.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMoveEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace {

// Plain decimal with at least one fractional digit, as the position lines are read back.
QString number(double value)
{
    QString text = QString::number(value, 'f', 6);
    while (text.endsWith(u'0') && !text.endsWith(QStringLiteral(".0"))) {
        text.chop(1);
    }
    return text;
}

QString frameText(const QRect &r)
{
    return QStringLiteral("(%1, %2, %3, %4)")
        .arg(number(r.x()), number(r.y()), number(r.width()), number(r.height()));
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

OmnibarWindow::OmnibarWindow() : OmnibarWindow(Options {})
{
}

OmnibarWindow::OmnibarWindow(Options opts)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , options(std::move(opts))
    , model(std::make_unique<OmnibarViewModel>(options.viewModel))
    , defaults(options.defaults ? *options.defaults : UserDefaults::standard())
    , clock(options.clock ? *options.clock : Clock::shared())
    , translucent(!PanelWindowHints::isX11() || PanelWindowHints::compositorRunning())
{
    if (!options.isCapturing) {
        options.isCapturing = [] { return DeferredTextCapture::shared().isCapturing(); };
    }
    if (!options.storePreviousApp) {
        options.storePreviousApp = [] { DeferredTextCapture::shared().storePreviousApp(); };
    }
    setObjectName(QStringLiteral("OmnibarWindow"));
    setWindowTitle(QStringLiteral("Omnibar"));
    // Decided before the native window exists: it picks the visual (32-bit with alpha or not).
    if (translucent) {
        setAttribute(Qt::WA_TranslucentBackground);
    }
    root = new OmnibarView(*model);
    content = new ThemedView(ThemeManager::shared(), root, this);
    connect(root, &OmnibarView::cardResized, this, &OmnibarWindow::followCard);
    followCard();

    // Made now: keys typed right after the first hot key would otherwise wait for it.
    winId();
    windowHandle()->installEventFilter(this);

    const std::optional<QPointF> saved = loadSavedPosition();
    const QPoint topLeft
        = saved ? QPoint(qRound(saved->x()), qRound(flipped(saved->y()))) : QPoint();
    if (!saved || !isPositionOnScreen(topLeft)) {
        Log::line(QStringLiteral("📍 No saved position or position off-screen, centering omnibar"));
        centerOnScreen();
    } else {
        Log::line(QStringLiteral("📍 Restoring saved omnibar position: x=%1, y=%2")
                      .arg(number(saved->x()), number(saved->y())));
        placeAt(topLeft);
    }

    auto &center = NotificationCenter::shared();
    center.observe(
        OmnibarNotifications::hideOmnibar, this, [this](const Notification &) { hideWindow(); });
    center.observe(OmnibarNotifications::omnibarRefocus, this, [this](const Notification &) {
        Log::line(QStringLiteral("🔄 Refocusing text field after view switch"));
        root->focusContent();
    });
    center.observe(OmnibarNotifications::omnibarClearFocus, this, [this](const Notification &) {
        Log::line(QStringLiteral("🎯 OmnibarWindow: handing the focus to the view in front"));
        root->focusContent();
    });
    center.observe(ShellNotifications::omnibarRestoreAfterCapture, this,
        [this](const Notification &) { handleRestoreAfterCapture(); });
    connect(&desktop(), &DesktopBackend::activeWindowChanged, this,
        &OmnibarWindow::activeWindowChanged);
    applyShapes();
}

OmnibarWindow::~OmnibarWindow() = default;

DesktopBackend &OmnibarWindow::desktop() const
{
    return options.desktop ? *options.desktop : DesktopBackend::shared();
}

bool OmnibarWindow::capturing() const
{
    return options.isCapturing();
}

double OmnibarWindow::flipped(double y)
{
    const QScreen *primary = QGuiApplication::primaryScreen();
    const double bottom = primary ? primary->geometry().y() + primary->geometry().height() : 0;
    return bottom - y;
}

void OmnibarWindow::placeAt(const QPoint &topLeft)
{
    placedAt = topLeft;
    programMove = true;
    move(topLeft);
    programMove = false;
}

std::optional<QPointF> OmnibarWindow::loadSavedPosition() const
{
    const std::optional<QVariantMap> saved = defaults.dictionaryValue(positionKey);
    if (!saved) {
        return std::nullopt;
    }
    const QVariant x = saved->value(QStringLiteral("x"));
    const QVariant y = saved->value(QStringLiteral("y"));
    const auto isNumber = [](const QVariant &v) {
        const auto type = v.typeId();
        return type == QMetaType::Double || type == QMetaType::LongLong || type == QMetaType::Int;
    };
    if (!isNumber(x) || !isNumber(y)) {
        return std::nullopt;
    }
    return QPointF(x.toDouble(), y.toDouble());
}

bool OmnibarWindow::isPositionOnScreen(const QPoint &topLeft) const
{
    const QPoint bottomLeft(topLeft.x(), topLeft.y() + panelSize().height() - 1);
    for (const QScreen *screen : QGuiApplication::screens()) {
        if (screen->availableGeometry().contains(bottomLeft)) {
            return true;
        }
    }
    return false;
}

void OmnibarWindow::centerOnScreen()
{
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    if (!screen) {
        Log::line(QStringLiteral("⚠️ No main screen found, using default center()"));
        return;
    }
    const QRect v = screen->availableGeometry();
    const QPoint topLeft(v.center().x() + 1 - width() / 2,
        v.center().y() + 1 + centreOffset - panelSize().height() / 2);
    Log::line(QStringLiteral("📍 Centering omnibar - Screen: %1, Window: %2, Position: (%3, %4)")
                  .arg(frameText(v), frameText(QRect(pos(), panelSize())), number(topLeft.x()),
                      number(topLeft.y())));
    placeAt(topLeft);
}

void OmnibarWindow::savePosition()
{
    const double x = pos().x();
    // A lift that keeps a long list on screen is not where the user put the panel.
    const double y = flipped(liftedFrom.value_or(pos().y()));
    defaults.set(positionKey, QVariantMap {{QStringLiteral("x"), x}, {QStringLiteral("y"), y}});
    Log::line(QStringLiteral("💾 Saved omnibar top-left position: x=%1, y=%2 (frame height: %3)")
                  .arg(number(x), number(y), number(panelSize().height())));
}

void OmnibarWindow::restorePosition()
{
    const std::optional<QPointF> saved = loadSavedPosition();
    if (!saved) {
        Log::line(QStringLiteral("📍 No saved position to restore"));
        return;
    }
    const QPoint topLeft(qRound(saved->x()), qRound(flipped(saved->y())));
    // A screen may have gone since the position was saved.
    if (!isPositionOnScreen(topLeft)) {
        Log::line(QStringLiteral("📍 Saved position is on no screen, centering omnibar"));
        centerOnScreen();
        return;
    }
    const double diff = std::abs(flipped(pos().y()) - saved->y());
    if (diff > 1) {
        Log::line(QStringLiteral(
            "📍 Restoring position: saved top-left y=%1, current top-left y=%2, diff=%3")
                      .arg(number(saved->y()), number(flipped(pos().y())), number(diff)));
        placeAt(QPoint(pos().x(), topLeft.y()));
    } else {
        Log::line(QStringLiteral("📍 Position already correct (diff=%1)").arg(number(diff)));
    }
}

void OmnibarWindow::toggleWindow()
{
    Log::line(QStringLiteral("🔄 toggleWindow called - isVisible: ") + boolText(isVisible()));
    if (isVisible()) {
        Log::line(QStringLiteral("❌ toggleWindow: Window is visible, hiding it"));
        hideFor(true);
        return;
    }
    Log::line(QStringLiteral("✅ toggleWindow: Window is NOT visible, showing it"));
    cameFrom = desktop().frontmostApplication();
    options.storePreviousApp();
    Log::line(QStringLiteral("📢 toggleWindow: Posting .omnibarWillShow notification"));
    NotificationCenter::shared().post(OmnibarNotifications::omnibarWillShow);
    AnalyticsManager::shared().track(AnalyticsFeature::omnibarOpen);
    showWindow();
}

void OmnibarWindow::showWindow()
{
    Log::line(QStringLiteral("👁️ showWindow called"));
    // The root comes on screen with an empty query.
    model->setSearchText(QString());
    restorePosition();
    Log::line(
        QStringLiteral("📍 Window frame after restore: ") + frameText(QRect(pos(), panelSize())));
    const quint32 time = desktop().lastHotKeyTime();
    model->setActivationTime(time ? std::optional<quint32>(time) : std::nullopt);
    PanelWindowHints::prepareForMap(windowHandle());
    PanelWindowHints::setUserTime(windowHandle(), time);
    show();
    raise();
    activateWindow();
    // Qt's own request carries an older time than the key press, which the window manager may
    // refuse; a pager's request with the key's time is honoured.
    PanelWindowHints::requestActivation(windowHandle(), time);
    root->focusContent();
    QTimer::singleShot(0, this, [this] {
        if (isVisible()) {
            PanelWindowHints::requestStates(windowHandle());
        }
    });
    Log::line(QStringLiteral("✅ Window shown - isVisible: %1, isKeyWindow: %2")
                  .arg(boolText(isVisible()), boolText(isActiveWindow())));
    NotificationCenter::shared().post(OmnibarNotifications::omnibarDidShow);
    clock.after(focusMonitorDelayMs, this, [this] {
        shouldMonitorFocus = true;
        Log::line(QStringLiteral("🎯 Focus monitoring enabled"));
    });
}

void OmnibarWindow::hideWindow()
{
    hideFor(true);
}

void OmnibarWindow::hideFor(bool giveFocusBack)
{
    Log::line(QStringLiteral("❌ hideWindow called - frame before hide: ")
        + frameText(QRect(pos(), panelSize())));
    savePosition();
    shouldMonitorFocus = false;
    returningFromCapture = false;
    const bool heldFocus = isVisible() && isActiveWindow();
    hide();
    model->panelDidHide();
    // Focus moving elsewhere hid the panel: it stays where the user put it.
    if (giveFocusBack && heldFocus && cameFrom) {
        desktop().activate(*cameFrom);
    }
}

void OmnibarWindow::activeWindowChanged()
{
    const std::optional<FrontmostApplication> front = desktop().frontmostApplication();
    if (front && front->window == quint32(winId())) {
        returningFromCapture = false;
    }
    if (!front || front->processId == QCoreApplication::applicationPid()) {
        return;
    }
    const QString name = front->name.isEmpty() ? QStringLiteral("Unknown") : front->name;
    if (stillReturningFrom(*front)) {
        Log::line(QStringLiteral("🔒 OmnibarWindow: activeAppChanged (%1) - skipping hide (coming "
                                 "back from the text capture)")
                      .arg(name));
        return;
    }
    if (capturing()) {
        Log::line(QStringLiteral(
            "🔒 OmnibarWindow: activeAppChanged (%1) - skipping hide (text capture in progress)")
                      .arg(name));
        return;
    }
    if (isVisible()) {
        Log::line(QStringLiteral("👋 OmnibarWindow: activeAppChanged (%1) - hiding").arg(name));
        hideFor(false);
    }
}

void OmnibarWindow::handleRestoreAfterCapture()
{
    Log::line(QStringLiteral("🔄 OmnibarWindow: Restoring after clipboard capture"));
    returningFromCapture = true;
    show();
    raise();
    activateWindow();
    PanelWindowHints::requestActivation(windowHandle(), desktop().lastHotKeyTime());
    root->focusContent();
}

bool OmnibarWindow::event(QEvent *event)
{
    if (event->type() == QEvent::WindowDeactivate && isVisible()) {
        if (!shouldMonitorFocus) {
            Log::line(QStringLiteral(
                "🔒 OmnibarWindow: resignKey - skipping (focus monitoring disabled)"));
        } else if (capturing()) {
            Log::line(QStringLiteral(
                "🔒 OmnibarWindow: resignKey - skipping hide (text capture in progress)"));
        } else if (deactivationIsStale()) {
            Log::line(QStringLiteral("🔒 OmnibarWindow: resignKey - skipping hide (the focus is "
                                     "coming back after the text capture)"));
        } else {
            Log::line(QStringLiteral("👋 OmnibarWindow: resignKey - hiding omnibar"));
            hideFor(false);
        }
    }
    if (event->type() == QEvent::WindowActivate) {
        returningFromCapture = false;
    }
    return QWidget::event(event);
}

bool OmnibarWindow::stillReturningFrom(const FrontmostApplication &front) const
{
    return returningFromCapture && cameFrom && front.window == cameFrom->window;
}

bool OmnibarWindow::deactivationIsStale()
{
    // Qt reports losing the focus a little after the X server moved it, so the capture's visit
    // to the application behind can arrive once the capture is over and the panel is (or is
    // about to be) in front again.
    if (!returningFromCapture) {
        return false;
    }
    const std::optional<FrontmostApplication> front = desktop().frontmostApplication();
    return front && (front->window == quint32(winId()) || stillReturningFrom(*front));
}

bool OmnibarWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == windowHandle() && event->type() == QEvent::Expose && reshapeOnExpose
        && windowHandle()->isExposed()) {
        reshapeOnExpose = false;
        shapedCard = QRect();
        applyShapes();
    }
    return QWidget::eventFilter(watched, event);
}

void OmnibarWindow::showEvent(QShowEvent *event)
{
    shapedCard = QRect();
    applyShapes();
    QWidget::showEvent(event);
    // The window manager copies the shapes onto its frame once it manages the window.
    reshapeOnExpose = true;
}

void OmnibarWindow::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    // Moves the program makes are not the user's choice; a drag is. The window manager may
    // confirm a program move only later, so the place itself tells them apart.
    if (!programMove && isVisible() && pos() != placedAt) {
        liftedFrom.reset();
        savePosition();
    }
}

QSize OmnibarWindow::panelSize() const
{
    return root->sizeHint();
}

void OmnibarWindow::followCard()
{
    // Sized here, not by a layout: a layout hears of the view's new size only through events
    // posted up the chain, and a hidden one not at all, so the window kept its first height.
    const QSize panel = panelSize();
    content->setGeometry(QRect(QPoint(), panel));
    // The X window stays at the tallest card it has needed and only its shapes follow the card:
    // a resize per keystroke costs a round trip through the window manager and a full repaint.
    fullHeight = std::max({panel.height(), OmnibarView::tallestSearchHeight(), fullHeight});
    const QSize full(panel.width(), fullHeight);
    // Growing or shrinking keeps the top edge where it was, unless the card would then run
    // past the bottom of the screen: it is lifted just enough, and goes back down as it shrinks.
    const int top = liftedFrom.value_or(pos().y());
    int shownTop = top;
    if (const QScreen *on = screen()) {
        const QRect visible = on->availableGeometry();
        const int margin = OmnibarView::shadowMargin;
        const int overflow = top + panel.height() - margin - (visible.y() + visible.height());
        if (overflow > 0) {
            shownTop = std::max(top - overflow, visible.y() - margin);
        }
    }
    liftedFrom = shownTop != top ? std::optional<int>(top) : std::nullopt;
    if (full != size()) {
        setFixedSize(full);
    }
    const QPoint topLeft(pos().x(), shownTop);
    if (pos() != topLeft) {
        placeAt(topLeft);
    }
    applyShapes();
}

void OmnibarWindow::applyShapes()
{
    QWindow *handle = windowHandle();
    if (!handle) {
        return;
    }
    const QRect card = root->cardRect().translated(root->mapTo(this, QPoint(0, 0)));
    if (card == shapedCard) {
        return;
    }
    shapedCard = card;
    if (translucent) {
        PanelWindowHints::setInputShape(handle, QRegion(card));
        return;
    }
    const int radius = qRound(HUI::themeFor(root).size().borderRadius.large);
    QPainterPath path;
    path.addRoundedRect(QRectF(card), radius, radius);
    const QRegion shape(path.toFillPolygon().toPolygon());
    PanelWindowHints::setBoundingShape(handle, shape);
    PanelWindowHints::setInputShape(handle, shape);
}

void OmnibarWindow::paintEvent(QPaintEvent *)
{
    if (translucent) {
        return;
    }
    // Cut to the card: what shows at its rounded edge is the card's colour, not black.
    QPainter(this).fillRect(rect(), HUI::themeFor(root).bgColor.default_.toQColor());
}
