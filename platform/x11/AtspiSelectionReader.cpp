/*
 * Finds the focused element of one process over the accessibility bus and returns its role and
 * first text selection. read queues readNow on a pool of one thread, so overlapping requests run
 * one after another while their callers await. readNow sets the library up on first use, handles
 * queued bus events, looks the process up among the desktop's children and searches that tree for
 * the focus. The globals below carry no lock because they belong to that one thread. Failures come
 * back in the fields of the result.
 */
#include "platform/x11/AtspiSelectionReader.h"

#include <QCoro/QCoroFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <atspi/atspi.h>

namespace {

// Limits a single bus call, not a whole read, which may make several calls for each element
// visited.
constexpr int callTimeoutMs = 1000;
constexpr int maxVisited = 4000;
// The application is depth 0, so elements down to depth 40 are examined and those at 41 are not.
constexpr int maxDepth = 40;

// The pool is never deleted, so no destructor waits at exit for a bus call still in progress.
QThreadPool &readerThread()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(1);
        // Keep the one thread: libatspi's connection lives on it.
        p->setExpiryTimeout(-1);
        return p;
    }();
    return *pool;
}

// Set before the outcome of the first attempt is known: a failed set-up is kept in initFailed and
// not tried again, so later reads fail at once.
bool initialised = false;
bool initFailed = false;
GMainContext *context = nullptr;

bool ensureInit()
{
    if (initialised) {
        return !initFailed;
    }
    initialised = true;
    // 0 is success and 1 means the library was already initialised; only higher values are errors.
    if (atspi_init() > 1) {
        initFailed = true;
        return false;
    }
    // Off Qt's default GLib context: the GUI thread must never dispatch this connection.
    context = g_main_context_new();
    atspi_set_main_context(context);
    atspi_set_timeout(callTimeoutMs, callTimeoutMs);
    return true;
}

void pumpEvents()
{
    // FALSE keeps the call from blocking: the loop handles what is queued and ends when nothing is
    // left.
    while (g_main_context_iteration(context, FALSE)) { }
}

bool isFocused(AtspiAccessible *accessible)
{
    AtspiStateSet *states = atspi_accessible_get_state_set(accessible);
    if (!states) {
        return false;
    }
    const bool focused = atspi_state_set_contains(states, ATSPI_STATE_FOCUSED);
    g_object_unref(states);
    return focused;
}

// Depth-first search for the element with the keyboard focus; the result carries a reference.
AtspiAccessible *findFocused(AtspiAccessible *node, int depth, int &visited)
{
    // visited is shared by the whole recursion, so the limit covers the tree and not one branch:
    // the 4001st element is turned away.
    if (++visited > maxVisited || depth > maxDepth) {
        return nullptr;
    }
    if (depth > 0 && isFocused(node)) {
        g_object_ref(node);
        return node;
    }
    GError *error = nullptr;
    const gint count = atspi_accessible_get_child_count(node, &error);
    if (error) {
        g_error_free(error);
        return nullptr;
    }
    for (gint i = 0; i < count; ++i) {
        AtspiAccessible *child = atspi_accessible_get_child_at_index(node, i, nullptr);
        if (!child) {
            continue;
        }
        AtspiAccessible *found = findFocused(child, depth + 1, visited);
        // If child itself is the match, findFocused has taken a second reference, so dropping this
        // one leaves the result alive.
        g_object_unref(child);
        if (found) {
            return found;
        }
    }
    return nullptr;
}

AtspiAccessible *applicationOf(qint64 processId)
{
    AtspiAccessible *desktop = atspi_get_desktop(0);
    if (!desktop) {
        return nullptr;
    }
    AtspiAccessible *result = nullptr;
    const gint count = atspi_accessible_get_child_count(desktop, nullptr);
    for (gint i = 0; i < count && !result; ++i) {
        AtspiAccessible *app = atspi_accessible_get_child_at_index(desktop, i, nullptr);
        if (!app) {
            continue;
        }
        GError *error = nullptr;
        const guint pid = atspi_accessible_get_process_id(app, &error);
        if (error) {
            g_error_free(error);
        } else if (qint64(pid) == processId) {
            // The reference passes to the caller: continue skips the unref below, and the loop
            // condition then ends the search.
            result = app;
            continue;
        }
        g_object_unref(app);
    }
    g_object_unref(desktop);
    return result;
}

} // namespace

AccessibleSelection AtspiSelectionReader::readNow(qint64 processId)
{
    AccessibleSelection selection;
    if (!ensureInit()) {
        selection.failure = QStringLiteral("no accessibility bus");
        return selection;
    }
    pumpEvents();
    AtspiAccessible *app = applicationOf(processId);
    if (!app) {
        selection.failure = QStringLiteral("the application is not on the accessibility bus");
        selection.errorCode = -1;
        return selection;
    }
    // States change with every focus move; read them fresh instead of from the cache.
    atspi_accessible_set_cache_mask(app, ATSPI_CACHE_NONE);
    atspi_accessible_clear_cache(app);
    int visited = 0;
    AtspiAccessible *focused = findFocused(app, 0, visited);
    g_object_unref(app);
    if (!focused) {
        selection.failure = QStringLiteral("no focused element");
        selection.errorCode = -2;
        return selection;
    }
    // Set as soon as a focused element is found, so it stays true when the element has no text
    // interface or a later call fails.
    selection.answered = true;
    if (gchar *role = atspi_accessible_get_role_name(focused, nullptr)) {
        selection.role = QString::fromUtf8(role);
        g_free(role);
    }
    AtspiText *text = atspi_accessible_get_text_iface(focused);
    if (!text) {
        selection.errorCode = -3;
        g_object_unref(focused);
        return selection;
    }
    GError *error = nullptr;
    const gint selections = atspi_text_get_n_selections(text, &error);
    if (error) {
        selection.errorCode = error->code;
        g_error_free(error);
    } else if (selections > 0) {
        if (AtspiRange *range = atspi_text_get_selection(text, 0, &error)) {
            selection.selectionStart = range->start_offset;
            selection.selectionEnd = range->end_offset;
            g_free(range);
        }
        if (error) {
            selection.errorCode = error->code;
            // Also sets error back to null, as the next call that is given &error requires.
            g_clear_error(&error);
        }
        // A bare caret gives equal offsets, say 5 and 5, and no text is fetched.
        if (selection.selectionEnd > selection.selectionStart) {
            // The offsets come from the same toolkit that cuts the text, so a character outside
            // the basic plane comes out whole whatever unit the toolkit counts in.
            gchar *part = atspi_text_get_text(
                text, selection.selectionStart, selection.selectionEnd, &error);
            if (part) {
                selection.text = QString::fromUtf8(part);
                g_free(part);
            }
            if (error) {
                selection.errorCode = error->code;
                g_clear_error(&error);
            }
        }
    }
    g_object_unref(text);
    g_object_unref(focused);
    return selection;
}

QCoro::Task<AccessibleSelection> AtspiSelectionReader::read(qint64 processId)
{
    co_return co_await QtConcurrent::run(
        &readerThread(), [processId] { return readNow(processId); });
}
