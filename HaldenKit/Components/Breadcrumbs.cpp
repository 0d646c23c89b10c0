/*
 * Turns a list of crumbs into a row of child widgets. The constructor, setItems and themeChanged
 * all go through rebuild, which empties the row and fills it again from the stored crumbs. Links
 * and separators read the theme whenever they measure or paint, but a plain crumb gets its colour
 * and font when it is created, so a theme change needs new widgets and not just a repaint.
 */
#include "HaldenKit/Components/Breadcrumbs.h"

#include "HaldenKit/Components/AccessibleRole.h"
#include "HaldenKit/Components/Pressable.h"
#include "HaldenKit/Components/Text.h"
#include "HaldenKit/Components/TextScope.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>

#include <cmath>

namespace HUI {

namespace {

// A linked crumb: its title in fgColor.link, underlined while the pointer is over it.
class CrumbLink : public Pressable
{
public:
    CrumbLink(const QString &title, std::function<void()> action, QWidget *parent)
        : Pressable(std::move(action), parent), title(title)
    {
        setCursor(Qt::PointingHandCursor);
        // Before the name: naming creates the accessible interface, which keeps its role.
        setAccessibleRole(this, QAccessible::Link);
        setAccessibleName(title);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(font());
        // Rounded up with one spare pixel for the title's edge: an advance of 41.3 gives a width
        // of 43.
        return {
            int(std::ceil(metrics.horizontalAdvance(title))) + 1, int(std::ceil(metrics.height()))};
    }

protected:
    // Hides QWidget::font(), so sizeHint and paintEvent both use the theme's body font with the
    // current hover underline.
    QFont font() const
    {
        QFont f = tokenFont(theme().typography().bodyMedium());
        f.setUnderline(isHovered());
        return f;
    }

    void refreshStyle() override
    {
        // The size hint depends on the theme's font, so the layout has to ask for it again; a
        // repaint alone would keep the old width.
        updateGeometry();
        update();
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(theme().fgColor.link.toQColor());
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, title);
        paintFocusRing(painter, QRectF(rect()), theme().size().borderRadius.small);
    }

private:
    QString title;
};

// "/" in fgColor.muted, turned 15° clockwise about its centre without changing its size.
class Separator : public ThemedWidget
{
public:
    using ThemedWidget::ThemedWidget;

    // The small spacing on both sides of the slash is part of this width, which is why the row's
    // own spacing is 0.
    QSize sizeHint() const override
    {
        const Theme &t = theme();
        const QFontMetricsF metrics(tokenFont(t.typography().bodyMedium()));
        return {
            int(std::ceil(metrics.horizontalAdvance(QStringLiteral("/")) + 2 * t.spacing().small)),
            int(std::ceil(metrics.height()))};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Theme &t = theme();
        painter.setFont(tokenFont(t.typography().bodyMedium()));
        painter.setPen(t.fgColor.muted.toQColor());
        // Rotation turns about the origin, so the origin moves to the centre first and the text
        // rectangle is laid around it. In a 20 by 18 widget the origin goes to (10, 9) and the
        // rectangle runs from (-10, -9) to (10, 9).
        painter.translate(width() / 2.0, height() / 2.0);
        painter.rotate(Breadcrumbs::separatorRotation);
        painter.drawText(QRectF(-width() / 2.0, -height() / 2.0, width(), height()),
            Qt::AlignCenter, QStringLiteral("/"));
    }
};

} // namespace

Breadcrumbs::Breadcrumbs(std::vector<BreadcrumbItem> items, QWidget *parent)
    : ThemedWidget(parent), crumbs(std::move(items)), row(new QHBoxLayout(this))
{
    // The row sets its own font; a surrounding region's does not reach the crumbs.
    markTextScope(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    rebuild();
}

void Breadcrumbs::setItems(std::vector<BreadcrumbItem> items)
{
    crumbs = std::move(items);
    rebuild();
}

QList<QWidget *> Breadcrumbs::parts() const
{
    QList<QWidget *> widgets;
    for (int i = 0; i < row->count(); ++i) {
        // The stretch at the end of the row has no widget and is skipped.
        if (QWidget *widget = row->itemAt(i)->widget()) {
            widgets.push_back(widget);
        }
    }
    return widgets;
}

// Deletes the old widgets at once, so pointers obtained from parts() do not survive setItems or a
// theme change.
void Breadcrumbs::rebuild()
{
    while (QLayoutItem *item = row->takeAt(0)) {
        // A layout item does not own its widget, so both are deleted.
        delete item->widget();
        delete item;
    }
    const Theme &t = theme();
    const QFont body = tokenFont(t.typography().bodyMedium());
    for (size_t i = 0; i < crumbs.size(); ++i) {
        const BreadcrumbItem &crumb = crumbs[i];
        const bool current = i + 1 == crumbs.size();
        if (crumb.action && !current) {
            row->addWidget(new CrumbLink(crumb.title, crumb.action, this));
        } else {
            auto *text = new Text(crumb.title, this);
            text->foregroundColor(t.fgColor.default_);
            text->setInherited(textStyle(body, std::nullopt));
            row->addWidget(text);
        }
        // Three crumbs give five widgets, with a separator after the first and second; a single
        // crumb gets none.
        if (!current) {
            row->addWidget(new Separator(this));
        }
    }
    // Takes up the spare width, so the crumbs stay together at the leading edge.
    row->addStretch(1);
}

void Breadcrumbs::themeChanged()
{
    rebuild();
}

} // namespace HUI
