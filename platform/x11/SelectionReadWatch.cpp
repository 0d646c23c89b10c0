/*
 * Counts the requests clients make for the actual data of CLIPBOARD or PRIMARY, by looking at the
 * native events Qt hands to the application's filters. The constructor registers the filter and
 * the destructor removes it; in between it only updates a counter and a time, which reads() copies
 * out.
 */
#include "platform/x11/SelectionReadWatch.h"

#include "platform/core/Clock.h"

#include <QCoreApplication>

#include <xcb/xcb.h>

SelectionReadWatch::SelectionReadWatch(
    quint32 clipboardAtom, quint32 targetsAtom, quint32 timestampAtom)
    : clipboardAtom(clipboardAtom), targetsAtom(targetsAtom), timestampAtom(timestampAtom)
{
    // The application object must exist by now; the destructor allows for it being gone already.
    QCoreApplication::instance()->installNativeEventFilter(this);
}

SelectionReadWatch::~SelectionReadWatch()
{
    if (QCoreApplication *app = QCoreApplication::instance()) {
        app->removeNativeEventFilter(this);
    }
}

bool SelectionReadWatch::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t") {
        return false;
    }
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The top bit marks events sent with SendEvent, so 0x1e and 0x9e both count as a selection
    // request.
    if ((event->response_type & ~0x80) != XCB_SELECTION_REQUEST) {
        return false;
    }
    const auto *request = static_cast<const xcb_selection_request_event_t *>(message);
    const bool ours = request->selection == clipboardAtom || request->selection == XCB_ATOM_PRIMARY;
    if (ours && request->target != targetsAtom && request->target != timestampAtom) {
        ++seen.count;
        seen.lastAtMs = Clock::shared().elapsedMs();
    }
    // Only watched: Qt's clipboard still answers the request.
    return false;
}
