/*
 * Carries a kind and a detail text through the common notes error base, so code that catches
 * NotesError can show it.
 */
#pragma once

#include "app/notes/storage/NotesError.h"

class OperationError : public NotesError
{
public:
    enum class Kind { missingData, invalidOperation };

    OperationError(Kind kind, QString detail);

    Kind kind() const { return kindValue; }
    const QString &detail() const { return detailText; }
    QString description() const override;

private:
    Kind kindValue;
    QString detailText;
};
