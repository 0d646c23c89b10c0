/*
 * Places child widgets side by side by hand, without a QLayout. sizeHint and relayout use the same
 * child hints and overlap, so the reported width matches the placement.
 */
#include "HaldenKit/Components/ButtonGroup.h"

#include <QEvent>

#include <cmath>

namespace HUI {

ButtonGroup::ButtonGroup(QWidget *parent) : QWidget(parent), ThemeClient(this)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

ButtonGroup::ButtonGroup(const QList<QWidget *> &buttons, QWidget *parent) : ButtonGroup(parent)
{
    for (QWidget *button : buttons) {
        addButton(button);
    }
}

void ButtonGroup::addButton(QWidget *button)
{
    button->setParent(this);
    // setParent hides a widget, so it has to be shown again.
    button->show();
    children.append(button);
    updateGeometry();
    relayout();
}

int ButtonGroup::overlap() const
{
    return int(std::round(theme().size().borderWidth.thin));
}

QSize ButtonGroup::sizeHint() const
{
    int width = 0;
    int height = 0;
    for (QWidget *child : children) {
        const QSize hint = child->sizeHint();
        width += hint.width();
        height = qMax(height, hint.height());
    }
    // Without the check an empty group would gain one overlap. Widths of 50, 40 and 30 with an
    // overlap of 1 give 118.
    if (!children.isEmpty()) {
        width -= overlap() * int(children.size() - 1);
    }
    return {width, height};
}

void ButtonGroup::relayout()
{
    int x = 0;
    for (QWidget *child : children) {
        const QSize hint = child->sizeHint();
        child->setGeometry(x, (height() - hint.height()) / 2, hint.width(), hint.height());
        x += hint.width() - overlap();
    }
}

void ButtonGroup::resizeEvent(QResizeEvent *)
{
    relayout();
}

bool ButtonGroup::event(QEvent *event)
{
    // Qt posts this when a child's size hint changes; with no layout installed, the group has to
    // respond itself.
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        relayout();
    }
    return QWidget::event(event);
}

void ButtonGroup::themeChanged()
{
    updateGeometry();
    relayout();
}

} // namespace HUI
