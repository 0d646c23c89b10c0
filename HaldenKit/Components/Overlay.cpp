#include "HaldenKit/Components/Overlay.h"

#include "HaldenKit/Components/AccessibleRole.h"
#include "HaldenKit/Components/FocusTrap.h"
#include "HaldenKit/Components/PortalContainerView.h"
#include "HaldenKit/Components/ScrollBarStyle.h"
#include "HaldenKit/Components/ShadowUnderlay.h"
#include "HaldenKit/Components/Surface.h"
#include "HaldenKit/Theme/ThemeClient.h"
#include "HaldenKit/Theme/ThemeEnvironment.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace HUI {

// Covers the container; a press on it (not on the panel) is a click outside, and goes no further.
class OverlayBackdrop
    : public QWidget
    , public ThemeClient
{
public:
    explicit OverlayBackdrop(Overlay *owner) : QWidget(nullptr), ThemeClient(this), owner(owner)
    {
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_NoMousePropagation);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (owner->config.menuLook && !owner->config.backdrop) {
            return;
        }
        QPainter painter(this);
        painter.fillRect(rect(),
            owner->config.backdrop.value_or(QColor(theme().components.overlay.backdrop.bgColor)));
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        event->accept();
        pressed = true;
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        event->accept();
        if (std::exchange(pressed, false) && owner->clickOutside) {
            owner->clickOutside();
        }
    }

private:
    Overlay *owner;
    bool pressed = false;
};

// The panel: fill, large radius, floating shadow; takes every click on it and Escape inside it.
class OverlayPanel
    : public QWidget
    , public ThemeClient
{
public:
    explicit OverlayPanel(Overlay *owner, QWidget *parent)
        : QWidget(parent), ThemeClient(this), owner(owner), underlay(new ShadowUnderlay(this))
    {
        setFocusPolicy(Qt::ClickFocus);
        setAttribute(Qt::WA_NoMousePropagation);
        restyle();
    }

    void restyle()
    {
        const Theme &t = theme();
        underlay->shadow(t.shadow.floating.small)
            .radius(owner->config.menuLook ? t.size().borderRadius.medium
                                           : t.size().borderRadius.large);
    }

protected:
    void themeChanged() override { restyle(); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Theme &t = theme();
        if (owner->config.menuLook) {
            Surface {t.bgColor.inset, t.borderColor.default_, t.size().borderWidth.thin,
                t.size().borderRadius.medium}
                .paint(painter, rect());
            return;
        }
        Surface {t.components.overlay.bgColor, Color::clear(), 0, t.size().borderRadius.large}
            .paint(painter, rect());
    }
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override { event->accept(); }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape && owner->escape) {
            event->accept();
            owner->escape();
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    Overlay *owner;
    ShadowUnderlay *underlay;
};

Overlay::Overlay(QWidget *content, QWidget *parent)
    : StablePortal(QUuid::createUuid(), nullptr, parent)
    , backdropWidget(new OverlayBackdrop(this))
    , panelWidget(new OverlayPanel(this, backdropWidget))
    , scroller(new QScrollArea(panelWidget))
    , trap(new FocusTrap(panelWidget))
    , slide(new QVariantAnimation(this))
{
    PortalContainerView::setFullSize(backdropWidget);
    auto *layout = new QVBoxLayout(panelWidget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroller);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    themeScrollBars(scroller);
    scroller->setAutoFillBackground(false);
    scroller->viewport()->setAutoFillBackground(false);
    scroller->setFocusPolicy(Qt::NoFocus);
    setContent(backdropWidget);
    // QScrollArea follows the focus only on Tab; rows reached by the arrows, Home and End in a
    // capped panel scroll into view too.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now && scroller->widget() && scroller->widget()->isAncestorOf(now)) {
            scroller->ensureWidgetVisible(now, 0, 0);
        }
    });

    slide->setDuration(200);
    slide->setEasingCurve(QEasingCurve::OutCubic);
    connect(slide, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        slideOffset = value.toPointF();
        applyGeometry();
    });
    if (content) {
        setPanelContent(content);
    }
}

Overlay::~Overlay()
{
    unmount();
}

Overlay &Overlay::onClickOutside(std::function<void()> action)
{
    clickOutside = std::move(action);
    return *this;
}

Overlay &Overlay::onEscape(std::function<void()> action)
{
    escape = std::move(action);
    return *this;
}

Overlay &Overlay::initialFocusRef(QWidget *widget)
{
    initialFocus = widget;
    return *this;
}

Overlay &Overlay::preventFocusOnOpen(bool prevent)
{
    config.preventFocusOnOpen = prevent;
    return *this;
}

Overlay &Overlay::width(OverlayWidth width)
{
    config.width = width;
    place();
    return *this;
}

Overlay &Overlay::height(OverlayHeight height)
{
    config.height = height;
    place();
    return *this;
}

Overlay &Overlay::maxWidth(OverlayWidth width)
{
    config.maxWidth = width;
    place();
    return *this;
}

Overlay &Overlay::maxHeight(OverlayHeight height)
{
    config.maxHeight = height;
    place();
    return *this;
}

Overlay &Overlay::position(const OverlayPosition &position)
{
    config.position = position;
    place();
    return *this;
}

Overlay &Overlay::anchorSide(OverlayAnchorSide side)
{
    config.anchorSide = side;
    return *this;
}

Overlay &Overlay::visibility(bool visible)
{
    config.visibility = visible;
    panelWidget->setVisible(visible);
    return *this;
}

Overlay &Overlay::preventOverflow(bool prevent)
{
    config.preventOverflow = prevent;
    place();
    return *this;
}

Overlay &Overlay::menuLook(bool menu)
{
    config.menuLook = menu;
    static_cast<OverlayPanel *>(panelWidget)->restyle();
    backdropWidget->update();
    panelWidget->update();
    return *this;
}

Overlay &Overlay::backdropColor(std::optional<QColor> colour)
{
    config.backdrop = colour;
    backdropWidget->update();
    return *this;
}

Overlay &Overlay::panelWidth(std::optional<double> width)
{
    config.fixedWidth = width;
    place();
    return *this;
}

Overlay &Overlay::anchor(QWidget *anchor, AnchoredOverlaySide side, AnchoredOverlayAlign align,
    double anchorOffset, double alignmentOffset)
{
    anchored = Anchor {anchor, side, align, anchorOffset, alignmentOffset};
    place();
    return *this;
}

void Overlay::setPanelContent(QWidget *content)
{
    if (body == content) {
        return;
    }
    if (body) {
        body->removeEventFilter(this);
        panelWidget->setFocusProxy(nullptr);
        delete scroller->takeWidget();
    }
    body = content;
    if (body) {
        scroller->setWidget(body);
        body->installEventFilter(this);
        // Scroll area children paint their own rows; the panel's fill shows through the rest.
        body->setAutoFillBackground(false);
    }
    place();
}

QWidget *Overlay::takePanelContent()
{
    QWidget *taken = body;
    if (taken) {
        taken->removeEventFilter(this);
        panelWidget->setFocusProxy(nullptr);
        scroller->takeWidget();
        taken->setParent(nullptr);
        body = nullptr;
    }
    return taken;
}

QSizeF Overlay::wantedSize() const
{
    const Theme &theme = themeFor(this);
    const QSize hint = body
        ? body->sizeHint().expandedTo(body->minimumSizeHint()).expandedTo(body->minimumSize())
        : QSize();
    double w = config.fixedWidth.value_or(HUI::width(config.width, theme).value_or(hint.width()));
    if (config.maxWidth) {
        if (auto limit = HUI::width(*config.maxWidth, theme)) {
            w = std::min(w, *limit);
        }
    } else if (!config.preventOverflow) {
        if (PortalContainerView *view = containerView()) {
            w = view->width();
        }
    }
    double h = 0;
    if (auto fixed = HUI::height(config.height, theme)) {
        h = *fixed;
    } else if (body) {
        h = body->hasHeightForWidth() ? body->heightForWidth(int(w)) : hint.height();
    }
    if (config.maxHeight) {
        if (auto limit = HUI::height(*config.maxHeight, theme)) {
            h = std::min(h, *limit);
        }
    }
    return {w, h};
}

void Overlay::place()
{
    PortalContainerView *view = containerView();
    if (!view) {
        return;
    }
    PlacementRequest request;
    request.container = view->size();
    request.bounds = placementBounds(view);
    request.panel = wantedSize();
    request.position = config.position;
    if (anchored && anchored->widget) {
        QWidget *a = anchored->widget;
        const QPoint origin = view->isAncestorOf(a)
            ? a->mapTo(view, QPoint(0, 0))
            : view->mapFromGlobal(a->mapToGlobal(QPoint(0, 0)));
        request.anchor = QRectF(origin, a->size());
        request.side = anchored->side;
        request.align = anchored->align;
        request.anchorOffset = anchored->offset;
        request.alignmentOffset = anchored->alignmentOffset;
    }
    placed = placeOverlay(request);
    applyGeometry();
}

void Overlay::applyGeometry()
{
    // Whole pixels of slide: a fractional offset would grow the aligned frame by a pixel now and
    // then, laying the panel out and drawing its shadow again in the middle of the slide.
    panelWidget->setGeometry(placed.frame.toAlignedRect().translated(slideOffset.toPoint()));
}

void Overlay::finishEntrance()
{
    slide->stop();
    slideOffset = {};
    applyGeometry();
}

void Overlay::contentMounted()
{
    if (PortalContainerView *view = containerView()) {
        connect(view, &PortalContainerView::resized, this, &Overlay::place, Qt::UniqueConnection);
    }
    const Theme &theme = themeFor(this);
    slide->stop();
    slideOffset
        = config.anchorSide ? slideVector(*config.anchorSide) * theme.spacing().small : QPointF();
    place();
    holdFocusOnContent();
    if (!slideOffset.isNull()) {
        slide->setStartValue(slideOffset);
        slide->setEndValue(QPointF());
        QTimer::singleShot(50, slide, [this] {
            if (isMounted()) {
                slide->start();
            }
        });
    }
    trap->open({initialFocus, config.preventFocusOnOpen, std::exchange(fromKeyboard, false)});
}

void Overlay::holdFocusOnContent()
{
    // The panel takes the focus when opened by the pointer or clicked between rows. Content
    // with a role of its own (a menu, a list, a dialog) holds it instead, so a screen reader
    // announces the menu rather than an anonymous container around it.
    QWidget *holder = body && accessibleRole(body) != QAccessible::Client ? body.data() : nullptr;
    panelWidget->setFocusProxy(holder);
    if (holder && holder->focusPolicy() == Qt::NoFocus) {
        holder->setFocusPolicy(Qt::ClickFocus);
    }
}

void Overlay::contentUnmounted(bool)
{
    slide->stop();
    trap->close();
}

bool Overlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == body && event->type() == QEvent::LayoutRequest && isMounted()) {
        // The content grew or shrank (items, loading, text): follow it.
        QTimer::singleShot(0, this, [this] { place(); });
    }
    return StablePortal::eventFilter(watched, event);
}

} // namespace HUI
