/*
 * Follows the show and hide events of a zero-size widget to lend its content to the nearest
 * PortalContainerView above it. mount adds the content to that view's container under portalId;
 * unmount removes it there, and the container's contentRemoved signal leads to takeBack, which
 * makes the content a hidden child of the portal again. setContent and setId unmount first, so the
 * body and the id are replaced only while nothing is mounted.
 */
#include "HaldenKit/Components/Portal.h"

#include "HaldenKit/Components/PortalContainer.h"
#include "HaldenKit/Components/PortalContainerView.h"

#include <QEvent>

namespace HUI {

Portal::Portal(QWidget *parent) : Portal(QUuid::createUuid(), parent)
{
}

Portal::Portal(const QUuid &id, QWidget *parent) : QWidget(parent), portalId(id)
{
    setFixedSize(0, 0);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

Portal::~Portal()
{
    // Unmounting takes the body out of the container before it is deleted. A subclass is already
    // destroyed at this point, so its contentUnmounted override is not called.
    unmount();
    delete body.data();
}

void Portal::setContent(QWidget *content)
{
    if (content == body) {
        return;
    }
    const bool wasMounted = isMounted();
    unmount();
    delete body.data();
    body = content;
    if (body) {
        body->hide();
        body->setParent(this);
    }
    if (wasMounted || isVisible()) {
        mount();
    }
}

bool Portal::isMounted() const
{
    return mountedIn != nullptr;
}

PortalContainerView *Portal::containerView() const
{
    return mountedView;
}

Portal &Portal::onMount(std::function<void()> action)
{
    mountAction = std::move(action);
    return *this;
}

void Portal::setId(const QUuid &id)
{
    if (id == portalId) {
        return;
    }
    const bool wasMounted = isMounted();
    // The container knows the entry by the old id, so the removal has to come before portalId
    // changes.
    unmount();
    portalId = id;
    if (wasMounted) {
        mount();
    }
}

void Portal::mount()
{
    if (isMounted()) {
        return;
    }
    PortalContainerView *view = PortalContainerView::nearest(parentWidget());
    if (view && body) {
        mountedView = view;
        mountedIn = view->container();
        removal = connect(mountedIn, &PortalContainer::contentRemoved, this,
            [this](const QUuid &id, QWidget *, bool cleared) {
                if (id == portalId) {
                    takeBack(cleared);
                }
            });
        mountedIn->addContent(body, portalId);
        contentMounted();
        emit mounted();
    }
    if (mountAction) {
        mountAction();
    }
}

void Portal::unmount()
{
    if (!isMounted()) {
        return;
    }
    // removeContent reports back through contentRemoved, which takes the content back.
    mountedIn->removeContent(portalId);
    // Still mounted here means the container had no entry under portalId and sent no signal, so
    // the content is taken back directly.
    if (isMounted()) {
        takeBack(false);
    }
}

void Portal::takeBack(bool cleared)
{
    // The connection and both pointers go first, so the hook and listeners of unmounted find
    // isMounted false.
    disconnect(removal);
    mountedIn = nullptr;
    mountedView = nullptr;
    if (body) {
        body->hide();
        body->setParent(this);
    }
    contentUnmounted(cleared);
    emit unmounted(cleared);
}

bool Portal::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange && isMounted()) {
        // Moved under another container: mount there instead.
        if (PortalContainerView::nearest(parentWidget()) != mountedView) {
            unmount();
            if (isVisible()) {
                mount();
            }
        }
    }
    return QWidget::event(event);
}

void Portal::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    mount();
}

void Portal::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    unmount();
}

} // namespace HUI
