#pragma once

#include "platform/desktop/DesktopBackend.h"

// Reads the focused element's selection over the accessibility bus (AT-SPI). libatspi makes
// blocking D-Bus calls, so every call runs on one worker thread with a main context of its own;
// the GUI thread only awaits the result.
class AtspiSelectionReader
{
public:
    static QCoro::Task<AccessibleSelection> read(qint64 processId);
    // Synchronous; only on the reader's own thread.
    static AccessibleSelection readNow(qint64 processId);
};
