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

    // What the user is told when the keys could not be sent: the text waits on the clipboard.
    QString failureMessage() const
    {
        return QStringLiteral("Could not paste (") + failure
            + QStringLiteral(")\nThe text is on the clipboard - paste it with Ctrl+V");
    }
};
