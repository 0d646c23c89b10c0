#include "HaldenKit/Components/RepaintBatch.h"

#include <QHash>
#include <QTimer>

namespace HUI {

RepaintBatch &RepaintBatch::shared()
{
    static RepaintBatch *batch = new RepaintBatch;
    return *batch;
}

void RepaintBatch::update(QWidget *widget, const QRect &rect)
{
    if (!widget || !widget->isVisible() || !widget->updatesEnabled()) {
        return;
    }
    RepaintBatch &batch = shared();
    batch.pending.append({widget, rect & widget->rect()});
    if (!batch.posted) {
        batch.posted = true;
        QMetaObject::invokeMethod(
            &batch, [&batch] { batch.flushWhenCaughtUp(); }, Qt::QueuedConnection);
    }
}

void RepaintBatch::setDisplayBacklog(DisplayBacklog backlog)
{
    shared().backlog = std::move(backlog);
}

void RepaintBatch::flushWhenCaughtUp()
{
    if (backlog.behind && backlog.behind()) {
        const auto now = std::chrono::steady_clock::now();
        if (!waitingSince) {
            waitingSince = now;
        }
        if (now - *waitingSince < backlog.longestWait) {
            QTimer::singleShot(1, Qt::PreciseTimer, this, &RepaintBatch::flushWhenCaughtUp);
            return;
        }
    }
    waitingSince.reset();
    if (backlog.mark) {
        backlog.mark();
    }
    flush();
}

std::optional<QRect> RepaintBatch::covering(const QList<QRect> &rects)
{
    if (rects.size() < 2) {
        return std::nullopt;
    }
    QRect bounds;
    qint64 area = 0;
    for (const QRect &rect : rects) {
        bounds |= rect;
        area += qint64(rect.width()) * rect.height();
    }
    // Overlapping rectangles count twice; widgets side by side do not overlap.
    if (2 * area < qint64(bounds.width()) * bounds.height()) {
        return std::nullopt;
    }
    return bounds;
}

void RepaintBatch::flush()
{
    posted = false;
    const QList<Request> requests = std::exchange(pending, {});
    struct Group
    {
        QList<QRect> inParent;
        QList<const Request *> requests;
    };
    // By parent, in the parent's coordinates.
    QHash<QWidget *, Group> byParent;
    QList<QWidget *> parents;
    for (const Request &request : requests) {
        QWidget *widget = request.widget;
        if (!widget || request.rect.isEmpty()) {
            continue;
        }
        QWidget *parent = widget->isWindow() ? nullptr : widget->parentWidget();
        if (!parent) {
            widget->update(request.rect);
            continue;
        }
        Group &group = byParent[parent];
        if (group.requests.isEmpty()) {
            parents.append(parent);
        }
        group.inParent.append(request.rect.translated(widget->pos()));
        group.requests.append(&request);
    }
    for (QWidget *parent : std::as_const(parents)) {
        const Group &group = byParent[parent];
        if (const std::optional<QRect> whole = covering(group.inParent)) {
            parent->update(*whole);
            continue;
        }
        for (const Request *request : group.requests) {
            request->widget->update(request->rect);
        }
    }
}

} // namespace HUI
