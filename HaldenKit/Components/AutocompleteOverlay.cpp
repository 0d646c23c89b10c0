/*
 * Shows and hides an autocomplete's panel along with the shared state, and places the content
 * inside it. attach() finds the state among the parents, and follow() turns its open flag into
 * visibility. relayout() applies panelRect() to the panel and insets the content, and must run
 * whenever the size, theme, limits or content hint change. The panel's surface is painted from the
 * event filter, while its shadow is painted by the overlay itself from a cached image.
 */
#include "HaldenKit/Components/AutocompleteOverlay.h"

#include "HaldenKit/Components/Autocomplete.h"
#include "HaldenKit/Components/AutocompleteState.h"
#include "HaldenKit/Components/Surface.h"
#include "HaldenKit/Theme/ShadowPainter.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace HUI {

AutocompleteOverlay::AutocompleteOverlay(QWidget *content, QWidget *parent)
    : QWidget(parent), ThemeClient(this), panelWidget(new QWidget(this)), contentWidget(content)
{
    panelWidget->installEventFilter(this);
    contentWidget->setParent(panelWidget);
    contentWidget->installEventFilter(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Hidden explicitly, because attach() returns before follow() when there is no state, and
    // showing the parent would otherwise show the overlay too.
    setVisible(false);
    themeChanged();
    attach();
}

AutocompleteOverlay &AutocompleteOverlay::width(OverlayWidth width)
{
    widthCase = width;
    updateGeometry();
    relayout();
    return *this;
}

AutocompleteOverlay &AutocompleteOverlay::maxHeight(OverlayHeight height)
{
    heightCase = height;
    updateGeometry();
    relayout();
    return *this;
}

std::optional<double> AutocompleteOverlay::panelWidth() const
{
    // Qualified, since the member width() would hide the free function.
    return HUI::width(widthCase, theme());
}

std::optional<double> AutocompleteOverlay::panelMaxHeight() const
{
    return HUI::height(heightCase, theme());
}

void AutocompleteOverlay::attach()
{
    AutocompleteState *found = AutocompleteState::find(this);
    if (found == shared) {
        return;
    }
    disconnect(connection);
    shared = found;
    if (shared) {
        connection = connect(
            shared, &AutocompleteState::showMenuChanged, this, &AutocompleteOverlay::follow);
    }
    follow();
}

void AutocompleteOverlay::follow()
{
    const bool open = shared && shared->showMenu();
    setVisible(open);
    if (open) {
        raise();
        // The content's size hint may have changed while the overlay was hidden.
        relayout();
    }
}

QRect AutocompleteOverlay::panelRect() const
{
    const double margin = theme().spacing().xsmall;
    const double available = QWidget::width() - 2 * margin;
    // No set width means all that is available. With a margin of 4, an overlay 300 by 200, a set
    // width of 320, a radius of 6 and content 250 high, w is min(320, 292) = 292. The height
    // starts at 262 and ends at 192, or at the cap if that is lower.
    const double w = std::min(panelWidth().value_or(available), available);
    const double radius = theme().size().borderRadius.medium;
    double h = contentWidget->sizeHint().height() + 2 * radius;
    if (const std::optional<double> cap = panelMaxHeight()) {
        h = std::min(h, *cap);
    }
    h = std::min(h, height() - 2 * margin);
    return QRectF(margin, margin, std::max(0.0, w), std::max(0.0, h)).toAlignedRect();
}

void AutocompleteOverlay::relayout()
{
    const QRect panel = panelRect();
    if (panel != panelWidget->geometry()) {
        // The shadow around the panel is this widget's paint.
        update();
    }
    panelWidget->setGeometry(panel);
    // Rows stop short of the rounded corners, so the opaque list never covers them.
    const int border = int(std::ceil(theme().size().borderWidth.thin));
    const int radius = int(std::ceil(theme().size().borderRadius.medium));
    // The vertical inset matches the two radii that panelRect() adds: a panel 200 by 100 with
    // border 1 and radius 6 leaves the content 198 by 88.
    contentWidget->setGeometry(
        QRect(QPoint(0, 0), panel.size()).adjusted(border, radius, -border, -radius));
}

QSize AutocompleteOverlay::sizeHint() const
{
    const double margin = theme().spacing().xsmall;
    const double radius = theme().size().borderRadius.medium;
    const QSize content = contentWidget->sizeHint();
    // Same height as in panelRect() but not limited by the current size, as this is what the
    // overlay asks for.
    double h = content.height() + 2 * radius;
    if (const std::optional<double> cap = panelMaxHeight()) {
        h = std::min(h, *cap);
    }
    const double w = panelWidth().value_or(content.width());
    return QSizeF(w + 2 * margin, h + 2 * margin).toSize();
}

bool AutocompleteOverlay::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange) {
        attach();
    } else if (event->type() == QEvent::Show) {
        attachedAutocompleteState(this);
    }
    return QWidget::event(event);
}

bool AutocompleteOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == panelWidget && event->type() == QEvent::Paint) {
        QPainter painter(panelWidget);
        painter.setRenderHint(QPainter::Antialiasing);
        const Theme &t = theme();
        Surface {t.bgColor.default_, t.borderColor.default_, t.size().borderWidth.thin,
            t.size().borderRadius.medium}
            .paint(painter, QRectF(panelWidget->rect()));
        // Stops the event here, so the panel widget does not paint itself over the surface.
        return true;
    }
    // The panel has no layout, so when the content's size hint changes, Qt posts this request to
    // the panel as its parent.
    if (watched == panelWidget && event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        relayout();
    }
    return QWidget::eventFilter(watched, event);
}

void AutocompleteOverlay::mousePressEvent(QMouseEvent *event)
{
    // Presses the content leaves unhandled travel up to here as well, so those inside the panel
    // must not close it.
    if (!panelRect().contains(event->position().toPoint()) && shared) {
        shared->setShowMenu(false);
    }
    // Accepted in either case, so the press does not go on to the parent widget.
    event->accept();
}

void AutocompleteOverlay::paintEvent(QPaintEvent *)
{
    const ShadowToken &token = theme().shadow.floating.small;
    const QRect panel = panelWidget->geometry();
    if (token.layers.empty() || panel.isEmpty()) {
        return;
    }
    const QMargins margins = shadowMargins(token);
    const double scale = devicePixelRatioF();
    const QSize canvas = panel.size().grownBy(margins);
    // The size is compared in device pixels: a panel 200 by 100 with margins of 10 at scale 2
    // needs an image of 440 by 240. The scale is checked separately because it also decides how
    // large the image is drawn.
    if (shadow.size() != canvas * scale || shadow.devicePixelRatio() != scale) {
        shadow = QImage(canvas * scale, QImage::Format_ARGB32_Premultiplied);
        shadow.setDevicePixelRatio(scale);
        shadow.fill(Qt::transparent);
        QPainter painter(&shadow);
        painter.setRenderHint(QPainter::Antialiasing);
        const double radius = theme().size().borderRadius.medium;
        QPainterPath shape;
        shape.addRoundedRect(
            QRectF(QPointF(margins.left(), margins.top()), QSizeF(panel.size())), radius, radius);
        primerShadow(painter, shape, token);
    }
    QPainter painter(this);
    // Shifted back by the margins, so the shape in the image lies exactly under the panel.
    painter.drawImage(panel.topLeft() - QPoint(margins.left(), margins.top()), shadow);
}

void AutocompleteOverlay::resizeEvent(QResizeEvent *)
{
    relayout();
}

void AutocompleteOverlay::themeChanged()
{
    // A new theme can change the shadow or radius while the panel keeps its size, which the check
    // in paintEvent() would not notice.
    shadow = QImage();
    updateGeometry();
    relayout();
    update();
}

} // namespace HUI
