#pragma once

#include "app/notes/document/RichTextDocument.h"
#include "app/notes/storage/Blob.h"
#include "app/notes/storage/Block.h"

#include <functional>
#include <optional>

// Between the editor's document and a note's stored blocks. Lossy by design: block ids, times
// and captions do not survive, runs of text merge, whitespace around paragraphs is trimmed.
namespace BlockConversion {

// The blocks in text order, all new (fresh ids, both times = now). An attachment character
// without a known id, or with an id missing from the table, is dropped with a log line.
QList<Block> convertToBlocks(const RichTextDocument &document, const QDateTime &now);

std::optional<QUuid> findAttachmentId(const RichTextDocument &document, qsizetype position);

// Reads a blob: nullopt when the note has none with that id; throws when it cannot be read.
using BlobReader = std::function<std::optional<Blob>(const QUuid &)>;

// "\n\n" between blocks. A missing blob drops its attachment; one that cannot be read keeps
// an unreadable record, so a later save keeps its block.
RichTextDocument convertFromBlocks(const QList<Block> &blocks, const BlobReader &readBlob);

} // namespace BlockConversion
