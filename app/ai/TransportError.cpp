#include "app/ai/TransportError.h"

TransportError::TransportError(
    QNetworkReply::NetworkError code, const QString &description, bool timedOut, bool deadlineSpent)
    : std::runtime_error(description.toStdString())
    , errorCode(code)
    , text(description)
    , timedOut(timedOut)
    , deadlineSpent(deadlineSpent)
{
}
