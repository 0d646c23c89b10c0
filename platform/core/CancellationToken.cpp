/*
 * A one-way flag that code can poll, turn into an exception, or follow through a signal.
 */
#include "platform/core/CancellationToken.h"

std::shared_ptr<CancellationToken> CancellationToken::create()
{
    return std::make_shared<CancellationToken>();
}

void CancellationToken::cancel()
{
    if (cancelledFlag) {
        return;
    }
    // Set before the signal, so slots already see the token as cancelled and a nested cancel()
    // does nothing.
    cancelledFlag = true;
    emit cancelled();
}

void CancellationToken::throwIfCancelled() const
{
    if (cancelledFlag) {
        throw CancelledError();
    }
}
