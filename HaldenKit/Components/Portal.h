#pragma once

#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>

namespace HUI {

class PortalContainer;
class PortalContainerView;

// A mount point of no size: while it is shown under a PortalContainerView it hands its content
// to that view's container (then runs onMount); when it is hidden or destroyed it takes the
// content back. It keeps one id for its life; StablePortal takes the caller's.
//
//     auto *portal = new HUI::Portal(this);
//     portal->setContent(menuLayer); // owned by the portal
//     portal->show();                 // the menu layer floats above the window
//
// A portal inside floating content mounts in the same container. Without a container the
// content is never shown; onMount still runs.
class Portal : public QWidget
{
    Q_OBJECT
public:
    explicit Portal(QWidget *parent = nullptr);
    ~Portal() override;

    // Takes ownership; replaces (and deletes) an earlier content.
    void setContent(QWidget *content);
    QWidget *content() const { return body; }
    Portal &onMount(std::function<void()> action);

    QUuid id() const { return portalId; }
    bool isMounted() const;
    PortalContainerView *containerView() const;

signals:
    void mounted();
    // cleared: the container dropped the content (its window lost the focus), not the portal.
    void unmounted(bool cleared);

protected:
    Portal(const QUuid &id, QWidget *parent);
    // A new id; a mounted content moves to it.
    void setId(const QUuid &id);

    // Hooks for floating components built on a portal.
    virtual void contentMounted() { }
    virtual void contentUnmounted(bool /*cleared*/) { }

    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

    void mount();
    void unmount();

private:
    void takeBack(bool cleared);

    QPointer<QWidget> body;
    QUuid portalId;
    std::function<void()> mountAction;
    QPointer<PortalContainer> mountedIn;
    QPointer<PortalContainerView> mountedView;
    QMetaObject::Connection removal;
};

} // namespace HUI
