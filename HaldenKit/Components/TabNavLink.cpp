/*
 * Builds and paints one tab, whose selected state is a plain flag set from outside. Child widgets
 * in a row show the label, visual and counter, while the paint event adds the selected shape and
 * the focus ring. Font and colour are handed to the children by refreshStyle, so it has to run
 * again after a new visual is set.
 */
#include "HaldenKit/Components/TabNavLink.h"

#include "HaldenKit/Components/CounterLabel.h"
#include "HaldenKit/Components/LeadingVisual.h"
#include "HaldenKit/Components/Text.h"
#include "HaldenKit/Components/TextScope.h"
#include "HaldenKit/Theme/BaseSize.h"
#include "HaldenKit/Theme/RoundedCorner.h"

#include <QHBoxLayout>
#include <QPainter>

namespace HUI {

TabNavLink::TabNavLink(const QString &label, std::function<void()> action, QWidget *parent)
    : Pressable(std::move(action), parent)
    , AccessibleControl(this)
    , row(new QHBoxLayout(this))
    , text(new Text(label, this))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Mouse events over the words go to the tab itself.
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(text);
    setAccessibleName(accessibleName());
    // Comes last because it uses both the row and the text.
    refreshStyle();
}

TabNavLink &TabNavLink::selected(bool on)
{
    selectedFlag = on;
    // The flag is set first, so a screen reader that asks for the state on this announcement gets
    // the new one.
    announceSelectionChange();
    refreshStyle();
    return *this;
}

TabNavLink &TabNavLink::leadingVisual(QWidget *widget)
{
    replaceLeadingVisual(row, visual, widget);
    refreshStyle();
    return *this;
}

TabNavLink &TabNavLink::counter(qint64 value)
{
    return counter(QString::number(value));
}

TabNavLink &TabNavLink::counter(const QString &value)
{
    count = value;
    // The badge is made on first use and kept; later calls change its count.
    if (!badge) {
        badge = new CounterLabel(value, this);
        badge->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(badge);
    }
    badge->setCount(value);
    setAccessibleName(accessibleName());
    return *this;
}

QString TabNavLink::label() const
{
    return text->text();
}

QString TabNavLink::accessibleName() const
{
    // A count that is set, even to empty text, adds the brackets: "Issues" with 12 reads "Issues
    // (12)". Both arguments are filled in one pass, so a "%2" within the label stays as it is.
    return count ? QStringLiteral("%1 (%2)").arg(label(), *count) : label();
}

QAccessible::State TabNavLink::accessibleState() const
{
    QAccessible::State state;
    state.selectable = true;
    state.selected = selectedFlag;
    return state;
}

void TabNavLink::refreshStyle()
{
    const Theme &t = theme();
    const int h = int(BaseSize::s12);
    const int v = int(BaseSize::s8);
    row->setContentsMargins(h, v, h, v);
    row->setSpacing(int(t.spacing().xsmall));
    const InheritedTextStyle style
        = textStyle(tokenFont(t.typography().bodyMedium()), t.fgColor.default_);
    applyInheritedTextStyle(text, style);
    // The visual follows the label's style; the counter is not given it.
    if (visual) {
        applyInheritedTextStyle(visual, style);
    }
    update();
}

void TabNavLink::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme &t = theme();
    const QRectF box(rect());
    const double radius = t.size().borderRadius.medium;
    if (selectedFlag) {
        const double line = t.size().borderWidth.thin;
        const QPainterPath shape
            = RoundedCorner {radius, RectCorner::topLeft | RectCorner::topRight}.path(box);
        painter.fillPath(shape, t.bgColor.default_.toQColor());
        // The outline stroke is centred on the edge and clipped to the shape: its inner half
        // shows, and the full-width sides are cut by the rounded top.
        painter.save();
        painter.setClipPath(shape);
        painter.setPen(QPen(t.borderColor.default_.toQColor(), line));
        painter.drawPath(shape);
        // The clipped stroke leaves half its width along the sides, 0.5 for a line of 1; these
        // strips bring them to the full line.
        painter.fillRect(QRectF(0, 0, line, box.height()), t.borderColor.default_.toQColor());
        painter.fillRect(
            QRectF(box.width() - line, 0, line, box.height()), t.borderColor.default_.toQColor());
        painter.restore();
    }
    // Drawn after the clip is lifted, over fill and outline.
    paintFocusRing(painter, box, radius);
}

} // namespace HUI
