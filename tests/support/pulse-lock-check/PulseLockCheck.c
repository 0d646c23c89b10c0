// Reports, as a line in the file named by TAVRIN_PULSE_LOCK_CHECK_LOG, every pa_context_disconnect
// and pa_context_unref made by a thread that neither is the context's threaded main loop nor holds
// that loop's lock, while the loop runs. libpulse then edits the loop's event lists beside the
// loop's own thread; the loop thread's scan of dead io events aborts when the two overlap, which
// happens only now and then, so the check looks at the lock instead of waiting for the abort.
// A line "started" for each threaded loop shows the check was in place.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

typedef struct pa_threaded_mainloop pa_threaded_mainloop;
typedef struct pa_mainloop_api pa_mainloop_api;
typedef struct pa_context pa_context;
typedef struct pa_proplist pa_proplist;

enum { maxLoops = 16, maxContexts = 64 };

struct Loop
{
    pa_threaded_mainloop *loop;
    pa_mainloop_api *api;
    int running;
};

static pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
static struct Loop loops[maxLoops];
static struct
{
    pa_context *context;
    pa_threaded_mainloop *loop;
} contexts[maxContexts];
// Locks this thread holds, per loop slot (the lock is recursive).
static __thread int held[maxLoops];

static void *real(const char *name)
{
    void *function = dlsym(RTLD_NEXT, name);
    if (!function) {
        fprintf(stderr, "pulse lock check: no %s\n", name);
        abort();
    }
    return function;
}

static void report(const char *line)
{
    const char *path = getenv("TAVRIN_PULSE_LOCK_CHECK_LOG");
    if (!path) {
        return;
    }
    const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        return;
    }
    char text[160];
    const int length = snprintf(text, sizeof text, "%s\n", line);
    if (write(fd, text, (size_t)length) < 0) {
        // Nothing to do: the test then finds the line missing.
    }
    close(fd);
}

static int slotOf(pa_threaded_mainloop *loop)
{
    for (int i = 0; i < maxLoops; ++i) {
        if (loops[i].loop == loop) {
            return i;
        }
    }
    return -1;
}

pa_threaded_mainloop *pa_threaded_mainloop_new(void)
{
    pa_threaded_mainloop *(*next)(void) = real("pa_threaded_mainloop_new");
    pa_threaded_mainloop *loop = next();
    pthread_mutex_lock(&mutex);
    const int slot = loop ? slotOf(NULL) : -1;
    if (slot >= 0) {
        loops[slot].loop = loop;
        loops[slot].api = NULL;
        loops[slot].running = 0;
    }
    pthread_mutex_unlock(&mutex);
    return loop;
}

void pa_threaded_mainloop_free(pa_threaded_mainloop *loop)
{
    void (*next)(pa_threaded_mainloop *) = real("pa_threaded_mainloop_free");
    pthread_mutex_lock(&mutex);
    const int slot = slotOf(loop);
    if (slot >= 0) {
        memset(&loops[slot], 0, sizeof loops[slot]);
    }
    pthread_mutex_unlock(&mutex);
    next(loop);
}

int pa_threaded_mainloop_start(pa_threaded_mainloop *loop)
{
    int (*next)(pa_threaded_mainloop *) = real("pa_threaded_mainloop_start");
    const int result = next(loop);
    if (result == 0) {
        pthread_mutex_lock(&mutex);
        const int slot = slotOf(loop);
        if (slot >= 0) {
            loops[slot].running = 1;
        }
        pthread_mutex_unlock(&mutex);
        report("started");
    }
    return result;
}

void pa_threaded_mainloop_stop(pa_threaded_mainloop *loop)
{
    void (*next)(pa_threaded_mainloop *) = real("pa_threaded_mainloop_stop");
    next(loop);
    pthread_mutex_lock(&mutex);
    const int slot = slotOf(loop);
    if (slot >= 0) {
        loops[slot].running = 0;
    }
    pthread_mutex_unlock(&mutex);
}

pa_mainloop_api *pa_threaded_mainloop_get_api(pa_threaded_mainloop *loop)
{
    pa_mainloop_api *(*next)(pa_threaded_mainloop *) = real("pa_threaded_mainloop_get_api");
    pa_mainloop_api *api = next(loop);
    pthread_mutex_lock(&mutex);
    const int slot = slotOf(loop);
    if (slot >= 0) {
        loops[slot].api = api;
    }
    pthread_mutex_unlock(&mutex);
    return api;
}

void pa_threaded_mainloop_lock(pa_threaded_mainloop *loop)
{
    void (*next)(pa_threaded_mainloop *) = real("pa_threaded_mainloop_lock");
    next(loop);
    pthread_mutex_lock(&mutex);
    const int slot = slotOf(loop);
    pthread_mutex_unlock(&mutex);
    if (slot >= 0) {
        ++held[slot];
    }
}

void pa_threaded_mainloop_unlock(pa_threaded_mainloop *loop)
{
    void (*next)(pa_threaded_mainloop *) = real("pa_threaded_mainloop_unlock");
    pthread_mutex_lock(&mutex);
    const int slot = slotOf(loop);
    pthread_mutex_unlock(&mutex);
    if (slot >= 0 && held[slot] > 0) {
        --held[slot];
    }
    next(loop);
}

static void remember(pa_context *context, pa_mainloop_api *api)
{
    if (!context) {
        return;
    }
    pthread_mutex_lock(&mutex);
    pa_threaded_mainloop *loop = NULL;
    for (int i = 0; i < maxLoops; ++i) {
        if (loops[i].loop && loops[i].api == api) {
            loop = loops[i].loop;
        }
    }
    int slot = -1;
    for (int i = 0; i < maxContexts; ++i) {
        if (contexts[i].context == context) {
            slot = i;
            break;
        }
        if (slot < 0 && !contexts[i].context) {
            slot = i;
        }
    }
    if (slot >= 0) {
        contexts[slot].context = loop ? context : NULL;
        contexts[slot].loop = loop;
    }
    pthread_mutex_unlock(&mutex);
}

pa_context *pa_context_new(pa_mainloop_api *api, const char *name)
{
    pa_context *(*next)(pa_mainloop_api *, const char *) = real("pa_context_new");
    pa_context *context = next(api, name);
    remember(context, api);
    return context;
}

pa_context *pa_context_new_with_proplist(
    pa_mainloop_api *api, const char *name, const pa_proplist *proplist)
{
    pa_context *(*next)(pa_mainloop_api *, const char *, const pa_proplist *)
        = real("pa_context_new_with_proplist");
    pa_context *context = next(api, name, proplist);
    remember(context, api);
    return context;
}

static void check(pa_context *context, const char *what)
{
    int (*inThread)(pa_threaded_mainloop *) = real("pa_threaded_mainloop_in_thread");
    pthread_mutex_lock(&mutex);
    pa_threaded_mainloop *loop = NULL;
    int slot = -1;
    for (int i = 0; i < maxContexts; ++i) {
        if (contexts[i].context == context) {
            loop = contexts[i].loop;
            slot = slotOf(loop);
            break;
        }
    }
    const int running = slot >= 0 && loops[slot].running;
    pthread_mutex_unlock(&mutex);
    if (running && !inThread(loop) && held[slot] == 0) {
        char line[120];
        snprintf(line, sizeof line, "%s outside the lock of its running loop", what);
        report(line);
    }
}

void pa_context_disconnect(pa_context *context)
{
    void (*next)(pa_context *) = real("pa_context_disconnect");
    check(context, "pa_context_disconnect");
    next(context);
}

void pa_context_unref(pa_context *context)
{
    void (*next)(pa_context *) = real("pa_context_unref");
    check(context, "pa_context_unref");
    next(context);
}
