#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QUuid>

#include <optional>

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

    // Set while the bytes are still only in the note file (a note opens before its images'
    // bytes are read; data, MIME type and name are empty until then): what the file told
    // without them.
    struct Pending
    {
        qint64 size = 0;
        // An image's upright size, from its header; invalid when its first bytes did not tell.
        QSize imageSize;

        bool operator==(const Pending &other) const = default;
    };
    std::optional<Pending> pending;

    qint64 byteCount() const { return pending ? pending->size : data.size(); }

    bool operator==(const AttachmentInfo &other) const = default;

    static AttachmentInfo make(QByteArray data, QString filename, QString mimeType);
};
