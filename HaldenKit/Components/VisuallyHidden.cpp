#include "HaldenKit/Components/VisuallyHidden.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>

namespace HUI {

VisuallyHidden::VisuallyHidden(QWidget *content, QWidget *parent)
    : QWidget(parent)
    , ThemeClient(this)
    , contentWidget(content)
    , holder(new QWidget(this))
    , opacity(new QGraphicsOpacityEffect)
{
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The content may carry an effect of its own (a shadow); the fade goes on a holder.
    contentWidget->setParent(holder);
    opacity->setOpacity(VisuallyHiddenTokens().opacity);
    holder->setGraphicsEffect(opacity);
    if (contentWidget->focusPolicy() != Qt::NoFocus) {
        setFocusProxy(contentWidget);
    }
    connect(qApp, &QApplication::focusChanged, this,
        [this](QWidget *, QWidget *now) { focusChanged(now); });
}

VisuallyHidden::~VisuallyHidden() = default;

QSize VisuallyHidden::sizeHint() const
{
    if (focused) {
        return contentWidget->sizeHint();
    }
    const VisuallyHiddenTokens t;
    return {int(t.width), int(t.height)};
}

void VisuallyHidden::resizeEvent(QResizeEvent *)
{
    const QSize content = contentWidget->sizeHint();
    if (focused) {
        holder->setGeometry(rect());
    } else {
        // The content's centre lies in the one-point box; the rest is clipped by this widget.
        holder->setGeometry((width() - content.width()) / 2, (height() - content.height()) / 2,
            content.width(), content.height());
    }
    contentWidget->setGeometry(holder->rect());
}

void VisuallyHidden::focusInEvent(QFocusEvent *event)
{
    setFocused(true);
    QWidget::focusInEvent(event);
}

void VisuallyHidden::focusChanged(QWidget *now)
{
    setFocused(now && (now == this || isAncestorOf(now)));
}

void VisuallyHidden::setFocused(bool value)
{
    if (focused == value) {
        return;
    }
    focused = value;
    opacity->setEnabled(!focused);
    updateGeometry();
    resize(sizeHint());
    resizeEvent(nullptr);
}

} // namespace HUI
