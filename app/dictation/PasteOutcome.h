#pragma once

#include <QString>

// How a scheduled paste ended, reported after its keys went out (or could not).
struct PasteOutcome
{
    bool keysSent = false;
    // The keys used, e.g. "Ctrl+V", "Shift+Insert".
    QString keys;
    // Why no keys were sent; empty on success.
    QString failure;
    // The window class of the application the keys went to.
    QString target;
    int textLength = 0;
};
