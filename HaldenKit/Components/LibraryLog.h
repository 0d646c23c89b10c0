#pragma once

#include <QString>

#include <functional>

// The library's own log lines (press debug lines, unknown icon names). HaldenKit depends on
// Qt alone, so by default a line goes straight to standard output; the app routes it into its
// log with setLogHandler, tests capture it the same way.
namespace HUI {

using LogHandler = std::function<void(const QString &line)>;

// Replaces the handler; an empty one restores standard output. Main thread.
void setLogHandler(LogHandler handler);
void logLine(const QString &line);

} // namespace HUI
