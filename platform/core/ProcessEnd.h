#pragma once

// Ends the process once the caller's own objects are gone, without the exit-time destructors of
// the libraries it loaded. Qt Multimedia 6.4's PulseAudio engine is torn down by one of those: it
// disconnects its sound-server context outside its threaded main loop's lock while that loop's
// thread still runs, and libpulse then aborts in that thread, in the loop's scan of dead io events.
// What those destructors would free, the end of the process frees anyway.
namespace ProcessEnd {
// Waits for work left on Qt's shared thread pool, flushes stdio, runs the leak check of a
// leak-checking build (its exit handler is skipped as well), then ends with status.
[[noreturn]] void now(int status);
} // namespace ProcessEnd
