#pragma once

#include <QByteArray>
#include <QString>
#include <QUuid>

// One attachment's bytes, kept in its note's file.
struct Blob
{
    QUuid id;
    QByteArray data;
    QString mimeType;
    QString filename;

    bool operator==(const Blob &other) const = default;
};

// What a blob's row tells without reading its bytes: how many there are, and the first of them.
struct BlobHeader
{
    QUuid id;
    qint64 size = 0;
    QByteArray prefix;

    bool operator==(const BlobHeader &other) const = default;
};
