#include "HaldenKit/Components/Truncate.h"

#include <QEvent>

#include <cmath>

namespace HUI {

Truncate::Truncate(const QString &text, QWidget *parent) : Text(text, parent)
{
    lineLimit(1);
    refresh();
}

Truncate &Truncate::title(const QString &title)
{
    tooltipTitle = title;
    refresh();
    return *this;
}

Truncate &Truncate::inline_(bool isInline)
{
    inlineFlag = isInline;
    return *this;
}

Truncate &Truncate::expandable(bool expandable)
{
    isExpandable = expandable;
    refresh();
    return *this;
}

Truncate &Truncate::maxWidth(double width)
{
    maxWidthValue = width;
    refresh();
    return *this;
}

double Truncate::effectiveMaxWidth() const
{
    return isExpandable && hovered ? expandedMaxWidth : maxWidthValue;
}

QSize Truncate::sizeHint() const
{
    QSize hint = Text::sizeHint();
    hint.setWidth(qMin(hint.width(), int(std::floor(effectiveMaxWidth()))));
    return hint;
}

void Truncate::enterEvent(QEnterEvent *event)
{
    hovered = true;
    refresh();
    Text::enterEvent(event);
}

void Truncate::leaveEvent(QEvent *event)
{
    hovered = false;
    refresh();
    Text::leaveEvent(event);
}

void Truncate::themeChanged()
{
    refresh();
}

void Truncate::refresh()
{
    font(theme().typography().bodyMedium().font());
    foregroundColor(theme().fgColor.default_);
    setToolTip(tooltipTitle.value_or(text()));
    setMaximumWidth(int(std::floor(qMin<double>(effectiveMaxWidth(), QWIDGETSIZE_MAX))));
    updateGeometry();
}

bool Truncate::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        // The text may have changed since the last refresh.
        setToolTip(tooltipTitle.value_or(text()));
    }
    return Text::event(event);
}

} // namespace HUI
