#pragma once

#include <QByteArray>
#include <QString>
#include <QUuid>

enum class AttachmentType { image, pdf, file };

QString attachmentTypeName(AttachmentType type);
// "image/…" → image, exactly "application/pdf" → pdf, anything else → file.
AttachmentType attachmentTypeFor(const QString &mimeType);
// By the lower-cased text after the last dot of the name; "application/octet-stream" otherwise.
QString mimeTypeFor(const QString &filename);

// One attachment placed in a note, with its bytes.
struct AttachmentInfo
{
    QUuid id;
    AttachmentType type = AttachmentType::file;
    QByteArray data;
    QString filename;
    QString mimeType;
    // The note file names a blob that exists but could not be read: the record keeps the
    // attachment's block through saves, and nothing writes its bytes back.
    bool unreadable = false;

    bool operator==(const AttachmentInfo &other) const = default;

    static AttachmentInfo make(QByteArray data, QString filename, QString mimeType);
};
