/*
 * Builds the frame shared by gallery pages: a column with 24 px margins that starts with a large
 * heading and grows by one box per section() call. A page passes the box it gets from section() to
 * row() or place(), which append to that box's layout. Samples stored through named() can then be
 * located with probeRect(), once they sit somewhere inside the page.
 */
#include "HaldenKit/Testing/GalleryPage.h"

#include "HaldenKit/Components/FlowLayout.h"
#include "HaldenKit/Components/Heading.h"
#include "HaldenKit/Components/LabelGroup.h"

#include <QPainter>
#include <QVBoxLayout>

namespace HUI {

GalleryPage::GalleryPage(const QString &title, QWidget *parent)
    : ThemedWidget(parent), column(new QVBoxLayout(this))
{
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(20);
    // Keeps the page at its layout's size hint, so it grows with each section and can't be
    // stretched from outside.
    column->setSizeConstraint(QLayout::SetFixedSize);
    auto *heading = new Heading(title);
    heading->variant(HeadingVariant::large);
    column->addWidget(heading);
}

QRect GalleryPage::probeRect(const QString &name) const
{
    QWidget *widget = probe(name);
    if (!widget) {
        return {};
    }
    // mapTo() needs the page to be an ancestor of the probe, so place a sample before asking for
    // its rectangle.
    return QRect(widget->mapTo(this, QPoint(0, 0)), widget->size());
}

void GalleryPage::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), theme().bgColor.default_.toQColor());
}

QWidget *GalleryPage::section(const QString &title)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto *heading = new Heading(title);
    heading->variant(HeadingVariant::small);
    layout->addWidget(heading);
    box->setFixedWidth(sectionWidth);
    column->addWidget(box);
    return box;
}

void GalleryPage::row(QWidget *section, const QList<QWidget *> &items)
{
    auto *group = new LabelGroup(items);
    group->flow()->setItemSpacing(12);
    // The cast relies on section() having made the box with a QVBoxLayout; don't pass another
    // widget here.
    static_cast<QVBoxLayout *>(section->layout())->addWidget(group);
}

void GalleryPage::place(QWidget *section, QWidget *widget)
{
    static_cast<QVBoxLayout *>(section->layout())->addWidget(widget, 0, Qt::AlignLeft);
}

} // namespace HUI
