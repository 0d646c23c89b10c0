/*
 * Keeps an operation failure's kind and detail, and describes it as a fixed prefix for the kind
 * followed by the detail.
 */
#include "app/notes/storage/OperationError.h"

OperationError::OperationError(Kind kind, QString detail)
    : kindValue(kind), detailText(std::move(detail))
{
}

QString OperationError::description() const
{
    switch (kindValue) {
    case Kind::missingData:
        return QStringLiteral("Missing operation data: ") + detailText;
    case Kind::invalidOperation:
        return QStringLiteral("Invalid operation: ") + detailText;
    }
    return detailText;
}
