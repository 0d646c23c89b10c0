#pragma once

#include <QString>

#include <exception>

// Base of the notes storage's errors: every failure the notes window may show has a description.
class NotesError : public std::exception
{
public:
    virtual QString description() const = 0;
    const char *what() const noexcept override;

protected:
    mutable QByteArray whatText;
};

// A JSON document, block or operation payload that does not read as the note file format says.
class NoteDecodingError : public NotesError
{
public:
    enum class Kind { dataCorrupted, keyNotFound, typeMismatch };

    NoteDecodingError(Kind kind, QString debugDescription);

    Kind kind() const { return kindValue; }
    const QString &debugDescription() const { return debug; }
    QString description() const override;

private:
    Kind kindValue;
    QString debug;
};
