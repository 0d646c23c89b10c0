#pragma once

#include "platform/desktop/DesktopBackend.h"

// Reads the focused element's selection over the accessibility bus (AT-SPI), in any kind of
// session. Every call is an asynchronous D-Bus call made from the caller's thread on a
// connection of this reader's own, so no toolkit library shares it and nothing blocks. The
// whole read has a deadline: calls still unanswered then are abandoned (their replies are
// dropped) and the read reports that the bus did not answer in time.
class AtspiSelectionReader
{
public:
    static constexpr int defaultDeadlineMs = 500;

    // Use from one thread only (the GUI thread). Process 0 reads the focused element of any
    // application but this one, where the desktop does not say which is in front.
    static QCoro::Task<AccessibleSelection> read(
        qint64 processId, int deadlineMs = defaultDeadlineMs);
};
