/*
 * Keeps one open flag and tells the parts inside the container when it changes. The flag lives
 * either in the container itself or in a caller's binding, and isOpen() and toggleOpen() choose
 * between the two. A toggle ends in openChanged, which a summary and a content connect to after
 * finding their container through nearest(). Painting and the border inset do not depend on the
 * flag.
 */
#include "HaldenKit/Components/Details.h"

#include "HaldenKit/Components/NearestAncestor.h"
#include "HaldenKit/Components/Surface.h"

#include <QPainter>
#include <QVBoxLayout>

namespace HUI {

// A recognised set replaces the whole padding instead of merging with current: a vertical length
// of 8 followed by a horizontal 12 leaves 12, 0, 12, 0 as left, top, right, bottom.
std::optional<QMarginsF> detailsPadding(const std::optional<QMarginsF> &current,
    const QMarginsF &fallback, Qt::Edges edges, std::optional<double> length)
{
    if (!length) {
        return current;
    }
    const double l = *length;
    const Qt::Edges all = Qt::TopEdge | Qt::LeftEdge | Qt::BottomEdge | Qt::RightEdge;
    if (edges == all) {
        return QMarginsF(l, l, l, l);
    }
    if (edges == (Qt::TopEdge | Qt::BottomEdge)) {
        return QMarginsF(0, l, 0, l);
    }
    if (edges == (Qt::LeftEdge | Qt::RightEdge)) {
        return QMarginsF(l, 0, l, 0);
    }
    return fallback;
}

Details::Details(QWidget *parent) : ThemedWidget(parent), column(new QVBoxLayout(this))
{
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
}

Details::Details(Binding<bool> isOpen, QWidget *parent) : Details(parent)
{
    binding = isOpen;
    binding->observe(this, [this] { emit openChanged(binding->get(), toggling); });
}

Details &Details::defaultOpen(bool open)
{
    // An equal value sends nothing; a real change is signalled so that content attached earlier
    // follows it at once.
    if (!shown && !isControlled() && internalIsOpen != open) {
        internalIsOpen = open;
        emit openChanged(open, false);
    }
    return *this;
}

Details &Details::showChevron(bool show)
{
    chevron = show;
    emit chevronVisibilityChanged();
    return *this;
}

Details &Details::bordered(bool on)
{
    border = on;
    // The border sits inside the edge; the inset keeps children off it.
    const int inset = on ? qRound(theme().size().borderWidth.thin) : 0;
    column->setContentsMargins(inset, inset, inset, inset);
    update();
    return *this;
}

Details &Details::addWidget(QWidget *widget)
{
    column->addWidget(widget);
    return *this;
}

bool Details::isOpen() const
{
    return binding ? binding->get() : internalIsOpen;
}

void Details::toggleOpen()
{
    if (binding) {
        // The binding's observer emits openChanged and reads toggling, so the flag has to be up
        // around set(). Returning afterwards keeps the signal from being sent a second time.
        toggling = true;
        binding->set(!binding->get());
        toggling = false;
        return;
    }
    internalIsOpen = !internalIsOpen;
    emit openChanged(internalIsOpen, true);
}

Details *Details::nearest(const QWidget *widget)
{
    return nearestAncestor<Details>(widget);
}

void Details::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme &t = theme();
    const double radius = border ? t.size().borderRadius.medium : 0;
    Surface {t.bgColor.default_, border ? t.borderColor.default_ : Color::clear(),
        border ? t.size().borderWidth.thin : 0, radius}
        .paint(painter, QRectF(rect()));
}

void Details::showEvent(QShowEvent *event)
{
    // Stays set once the container is hidden, so showing it again does not let defaultOpen() back
    // in.
    shown = true;
    ThemedWidget::showEvent(event);
}

} // namespace HUI
