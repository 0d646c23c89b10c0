/*
 * Asks the PulseAudio server for its capture sources and picks out the one built into the machine.
 * The asynchronous client API is made synchronous: a private main loop runs on the caller's thread
 * until a callback marks the query done. The state callback requests the source list once the
 * connection is ready, the source callback collects the entries, and a timer ends the wait if no
 * answer comes. Failure gives no list at all, which differs from an empty one.
 */
#include "platform/audio/PulseSourceInfo.h"

#include <pulse/pulseaudio.h>

namespace {
// Shared by all the callbacks through their userdata pointer. It lives on the stack of list(),
// which frees the context and loop before returning.
struct Query
{
    pa_mainloop *loop = nullptr;
    QList<PulseSourceInfo> sources;
    bool failed = false;
    bool done = false;
};

QString property(pa_proplist *list, const char *key)
{
    const char *value = pa_proplist_gets(list, key);
    return value ? QString::fromUtf8(value) : QString();
}

void onSource(pa_context *, const pa_source_info *info, int eol, void *userdata)
{
    auto *query = static_cast<Query *>(userdata);
    // A non-zero eol carries no source: positive marks the end of the list, negative an error.
    if (eol != 0) {
        query->failed = eol < 0;
        query->done = true;
        return;
    }
    PulseSourceInfo source;
    source.name = QString::fromUtf8(info->name);
    source.description = QString::fromUtf8(info->description ? info->description : info->name);
    source.formFactor = property(info->proplist, PA_PROP_DEVICE_FORM_FACTOR);
    source.bus = property(info->proplist, PA_PROP_DEVICE_BUS);
    // Either sign is enough: the source names a sink it monitors, or its device class says so.
    source.isMonitor = info->monitor_of_sink != PA_INVALID_INDEX
        || property(info->proplist, PA_PROP_DEVICE_CLASS) == QLatin1String("monitor");
    query->sources.append(source);
}

void onState(pa_context *context, void *userdata)
{
    auto *query = static_cast<Query *>(userdata);
    switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY:
        // Only this reference to the operation is dropped; the request goes on and onSource still
        // receives the results.
        pa_operation_unref(pa_context_get_source_info_list(context, onSource, query));
        break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        query->failed = true;
        query->done = true;
        break;
    default:
        break;
    }
}
} // namespace

bool PulseSourceInfo::isBuiltIn() const
{
    if (isMonitor) {
        return false;
    }
    if (formFactor == QLatin1String("internal")) {
        return true;
    }
    // The bus decides only when no form factor is given: an empty one on "pci" counts, while
    // "headset" on "pci" or an empty one on "usb" does not.
    return formFactor.isEmpty()
        && (bus == QLatin1String("pci") || bus == QLatin1String("platform")
            || bus == QLatin1String("isa"));
}

std::optional<QList<PulseSourceInfo>> PulseSourceInfo::list()
{
    Query query;
    query.loop = pa_mainloop_new();
    if (!query.loop) {
        return std::nullopt;
    }
    pa_context *context = pa_context_new(pa_mainloop_get_api(query.loop), "Tavrin");
    if (!context) {
        pa_mainloop_free(query.loop);
        return std::nullopt;
    }
    pa_context_set_state_callback(context, onState, &query);
    // With NOAUTOSPAWN the query never launches a server. An immediate failure marks the query
    // done, so the loop below is skipped and the normal cleanup still runs.
    if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        query.failed = true;
        query.done = true;
    }
    // A local server answers within milliseconds; the timer (2 s) keeps a stuck one from
    // hanging the caller.
    pa_mainloop_api *api = pa_mainloop_get_api(query.loop);
    timeval deadline {};
    pa_timeval_add(pa_gettimeofday(&deadline), 2 * PA_USEC_PER_SEC);
    pa_time_event *timer = api->time_new(
        api, &deadline,
        [](pa_mainloop_api *, pa_time_event *, const timeval *, void *userdata) {
            auto *query = static_cast<Query *>(userdata);
            query->failed = true;
            query->done = true;
        },
        &query);
    while (!query.done) {
        // Blocks until there is something to dispatch; the callbacks run inside this call, so the
        // query needs no locking.
        if (pa_mainloop_iterate(query.loop, 1, nullptr) < 0) {
            query.failed = true;
            break;
        }
    }
    // Timer and context both belong to the loop, so they are released before it is freed.
    api->time_free(timer);
    // Disconnecting reports TERMINATED: not a failure of the query.
    pa_context_set_state_callback(context, nullptr, nullptr);
    pa_context_disconnect(context);
    pa_context_unref(context);
    pa_mainloop_free(query.loop);
    if (query.failed || !query.done) {
        return std::nullopt;
    }
    return query.sources;
}

std::optional<PulseSourceInfo> PulseSourceInfo::findBuiltInMicrophone()
{
    const auto sources = list();
    // A server that does not answer gives the caller the same result as a machine without a
    // built-in source.
    if (!sources) {
        return std::nullopt;
    }
    for (const PulseSourceInfo &source : *sources) {
        if (source.isBuiltIn()) {
            return source;
        }
    }
    return std::nullopt;
}
