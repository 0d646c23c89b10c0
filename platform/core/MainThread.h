#pragma once

#include <functional>

class QObject;

namespace MainThread {
// True on the application's main thread (or when no application object exists yet).
bool isCurrent();
// Queues fn to run on the main thread's event loop, skipped when context (if given) is gone.
void post(std::function<void()> fn, QObject *context = nullptr);
} // namespace MainThread
