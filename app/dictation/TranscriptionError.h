#pragma once

#include <QString>

#include <exception>

// Failures of the streaming transcription answer, and of reading the recording file.
class TranscriptionError : public std::exception
{
public:
    enum class Kind { apiError, invalidResponse, streamCreationFailed, fileUnreadable };

    static TranscriptionError apiError(int statusCode, const QString &message)
    {
        return TranscriptionError(Kind::apiError, statusCode, message);
    }
    static TranscriptionError invalidResponse()
    {
        return TranscriptionError(Kind::invalidResponse, 0, QStringLiteral("Invalid response"));
    }
    static TranscriptionError streamCreationFailed()
    {
        return TranscriptionError(
            Kind::streamCreationFailed, 0, QStringLiteral("Stream creation failed"));
    }
    // The recording could not be read; message is the file system's reason.
    static TranscriptionError fileUnreadable(const QString &message)
    {
        return TranscriptionError(Kind::fileUnreadable, 0, message);
    }

    Kind kind() const { return errorKind; }
    int statusCode() const { return status; }
    QString message() const { return text; }
    const char *what() const noexcept override { return utf8.constData(); }

private:
    TranscriptionError(Kind kind, int statusCode, const QString &message)
        : errorKind(kind), status(statusCode), text(message), utf8(message.toUtf8())
    {
    }

    Kind errorKind;
    int status;
    QString text;
    QByteArray utf8;
};
