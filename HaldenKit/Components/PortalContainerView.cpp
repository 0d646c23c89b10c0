/*
 * Shows a container's entries as child widgets over the hosted content, and empties containers
 * when a window loses the focus. The container's contentsChanged signal runs restack, which
 * adopts, sizes, shows and raises the entries; contentRemoved hides the one that left. Show and
 * hide events list the view with one shared FocusWatch, which calls clearAllContent on the listed
 * views, so owners such as Portal get their content back through the same signals.
 */
#include "HaldenKit/Components/PortalContainerView.h"

#include "HaldenKit/Components/PortalContainer.h"

#include <QGuiApplication>
#include <QPointer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <vector>

namespace HUI {

namespace {

const char *const fullSizeProperty = "_hui_portal_full_size";

bool isTransient(const QWindow *window)
{
    const Qt::WindowType type = window->type();
    return type == Qt::Popup || type == Qt::ToolTip;
}

// The container views on screen, and the one focus observer they share.
class FocusWatch
{
public:
    static FocusWatch &instance()
    {
        static FocusWatch watch;
        return watch;
    }

    void add(PortalContainerView *view)
    {
        prune();
        if (std::find(views.begin(), views.end(), view) == views.end()) {
            views.emplace_back(view);
        }
        if (!connected) {
            // Connected once, for the first view shown; from then on lastWindow follows the signal
            // even while no view is listed.
            connected = true;
            lastWindow = QGuiApplication::focusWindow();
            QObject::connect(qApp, &QGuiApplication::focusWindowChanged, qApp,
                [this](QWindow *now) { focusMoved(now); });
        }
    }
    void remove(PortalContainerView *view)
    {
        views.erase(std::remove(views.begin(), views.end(), view), views.end());
    }

private:
    void prune()
    {
        views.erase(std::remove_if(views.begin(), views.end(), [](const auto &v) { return !v; }),
            views.end());
    }
    void focusMoved(QWindow *now)
    {
        // A context menu or tooltip taking the focus is not the window being left.
        if (now && isTransient(now)) {
            return;
        }
        // Going from window A to no window counts as leaving; coming back from none to A does not.
        // A popup returns above without touching lastWindow, so A, popup, A clears nothing.
        const bool left = lastWindow && lastWindow != now;
        lastWindow = now;
        if (!left) {
            return;
        }
        prune();
        // A copy, because listeners of the clearing may show or hide views and so change the list.
        const auto current = views;
        for (const auto &view : current) {
            if (view) {
                view->container()->clearAllContent();
            }
        }
    }

    std::vector<QPointer<PortalContainerView>> views;
    QPointer<QWindow> lastWindow;
    bool connected = false;
};

} // namespace

PortalContainerView::PortalContainerView(QWidget *content, QWidget *parent)
    : QWidget(parent), portals(new PortalContainer(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    connect(portals, &PortalContainer::contentsChanged, this, &PortalContainerView::restack);
    connect(portals, &PortalContainer::contentRemoved, this, [](const QUuid &, QWidget *entry) {
        if (entry) {
            entry->hide();
        }
    });
    if (content) {
        setContent(content);
    }
}

PortalContainerView::~PortalContainerView()
{
    // QWidget's destructor hides a view that is still visible, but by then the hideEvent override
    // no longer runs.
    FocusWatch::instance().remove(this);
}

void PortalContainerView::setContent(QWidget *content)
{
    if (hosted == content) {
        return;
    }
    delete hosted;
    hosted = content;
    if (hosted) {
        layout()->addWidget(hosted);
        // A newly added child lies above its siblings, so the entries must be raised over it
        // again.
        restack();
    }
}

PortalContainerView *PortalContainerView::nearest(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *view = qobject_cast<PortalContainerView *>(const_cast<QWidget *>(w))) {
            return view;
        }
    }
    return nullptr;
}

void PortalContainerView::setFullSize(QWidget *entry, bool fullSize)
{
    // This just stores a mark; the geometry follows at the next restack or resize. A widget that
    // was never marked reads as false.
    entry->setProperty(fullSizeProperty, fullSize);
}

bool PortalContainerView::isFullSize(const QWidget *entry)
{
    return entry->property(fullSizeProperty).toBool();
}

void PortalContainerView::restack()
{
    // The ids run bottom to top, so raising each in turn leaves the newest on top. setParent hides
    // a widget, hence the show after it.
    for (const QUuid &id : portals->ids()) {
        QWidget *entry = portals->content(id);
        if (entry->parentWidget() != this) {
            entry->setParent(this);
        }
        if (isFullSize(entry)) {
            entry->setGeometry(rect());
        }
        entry->show();
        entry->raise();
    }
}

void PortalContainerView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The layout sizes just the hosted content, so covering entries are resized here, before the
    // resized signal lets others place themselves.
    for (const QUuid &id : portals->ids()) {
        QWidget *entry = portals->content(id);
        if (isFullSize(entry)) {
            entry->setGeometry(rect());
        }
    }
    emit resized();
}

void PortalContainerView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    FocusWatch::instance().add(this);
}

void PortalContainerView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    FocusWatch::instance().remove(this);
}

} // namespace HUI
