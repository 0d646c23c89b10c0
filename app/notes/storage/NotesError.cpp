/*
 * Builds the text of notes errors: what() renders the virtual description() as UTF-8, and a
 * decoding error puts a sentence for its kind before the debug text.
 */
#include "app/notes/storage/NotesError.h"

const char *NotesError::what() const noexcept
{
    // Kept in the object because the returned pointer must outlive this call; the next what()
    // replaces the bytes.
    whatText = description().toUtf8();
    return whatText.constData();
}

NoteDecodingError::NoteDecodingError(Kind kind, QString debugDescription)
    : kindValue(kind), debug(std::move(debugDescription))
{
}

QString NoteDecodingError::description() const
{
    switch (kindValue) {
    case Kind::dataCorrupted:
        return QStringLiteral("The data couldn't be read because it isn't in the correct format: ")
            + debug;
    case Kind::keyNotFound:
        return QStringLiteral("The data couldn't be read because it is missing: ") + debug;
    case Kind::typeMismatch:
        return QStringLiteral("The data couldn't be read because it has the wrong type: ") + debug;
    }
    return debug;
}
