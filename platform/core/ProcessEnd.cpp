#include "platform/core/ProcessEnd.h"

#include <QThreadPool>

#include <cstdio>

#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define TAVRIN_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define TAVRIN_LEAK_CHECK 1
#endif
#endif

#ifdef TAVRIN_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

void ProcessEnd::now(int status)
{
    // Gone already once the application object is: its destructor waited for the pool's work.
    if (QThreadPool *pool = QThreadPool::globalInstance()) {
        pool->waitForDone();
    }
    std::fflush(nullptr);
#ifdef TAVRIN_LEAK_CHECK
    // Ends the process itself when it finds a leak, with the status a normal exit would get.
    __lsan_do_leak_check();
#endif
    _exit(status);
}
