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
