#pragma once

#include "app/notes/storage/Block.h"

// One stored version of a note.
struct Snapshot
{
    qint64 version = 0;
    QString title;
    QString blocksJson;
    QDateTime createdAt;

    static Snapshot make(
        qint64 version, QString title, const QList<Block> &blocks, QDateTime createdAt);
    // Throws NoteDecodingError on malformed JSON or a malformed block.
    QList<Block> decodeBlocks() const;
};
