#include "app/notes/document/BlockConversion.h"

#include "platform/core/Log.h"

#include <algorithm>

namespace BlockConversion {
namespace {

QString shortId(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

Block makeBlock(BlockType type, BlockContent content, const QDateTime &now)
{
    Block block;
    block.id = QUuid::createUuid();
    block.type = type;
    block.content = std::move(content);
    block.createdAt = now;
    block.updatedAt = now;
    return block;
}

void appendTrimmedText(QList<Block> &blocks, QStringView run, const QDateTime &now)
{
    const QString trimmed = run.toString().trimmed();
    if (!trimmed.isEmpty())
        blocks.append(makeBlock(BlockType::text, BlockContent::text(trimmed), now));
}

} // namespace

std::optional<QUuid> findAttachmentId(const RichTextDocument &document, qsizetype position)
{
    if (auto id = document.text.attachmentIdAt(position)) {
        Log::line(
            QStringLiteral("🔍 findAttachmentId: Found .attachmentId attribute at position %1: %2")
                .arg(position)
                .arg(shortId(*id)));
        return id;
    }
    // No guessing from image sizes or the table's first entry: an unknown character would be
    // saved as some other attachment.
    Log::line(QStringLiteral("🔍 findAttachmentId: No .attachmentId attribute at position %1")
                  .arg(position));
    return std::nullopt;
}

QList<Block> convertToBlocks(const RichTextDocument &document, const QDateTime &now)
{
    const AttributedText &text = document.text;
    Log::line(QStringLiteral("🔄 convertToBlocks: Starting conversion"));
    Log::line(QStringLiteral("🔄 convertToBlocks: attributedString length: %1").arg(text.length()));
    Log::line(QStringLiteral("🔄 convertToBlocks: richDocument.attachments count: %1")
                  .arg(document.attachments.size()));
    for (const auto &[id, info] : document.attachments)
        Log::line(QStringLiteral("🔄 convertToBlocks: Tracked attachment - ID: %1, filename: "
                                 "(%2 characters), type: %3")
                      .arg(shortId(id))
                      .arg(info.filename.size())
                      .arg(attachmentTypeName(info.type)));

    const QList<qsizetype> positions = text.attachmentPositions();
    // Unidentified characters stay in the list without an id: they cut the text but give no block.
    QList<std::pair<qsizetype, std::optional<QUuid>>> found;
    for (qsizetype position : positions) {
        Log::line(QStringLiteral("🔄 convertToBlocks: Found attachment character at position %1")
                      .arg(position));
        if (auto id = findAttachmentId(document, position)) {
            Log::line(
                QStringLiteral("🔄 convertToBlocks: ✅ Matched attachment ID: %1").arg(shortId(*id)));
            found.append({position, *id});
        } else {
            Log::line(
                QStringLiteral("🔄 convertToBlocks: ❌ Could NOT find attachment ID at position %1")
                    .arg(position));
            Log::line(QStringLiteral("🔄 convertToBlocks: .attachmentId attribute value: none"));
            found.append({position, std::nullopt});
        }
    }
    Log::line(QStringLiteral("🔄 convertToBlocks: Total attachment characters found: %1")
                  .arg(positions.size()));
    std::sort(
        found.begin(), found.end(), [](const auto &a, const auto &b) { return a.first < b.first; });

    QList<Block> blocks;
    qsizetype cursor = 0;
    const QStringView all(text.text);
    for (const auto &[position, foundId] : found) {
        if (cursor < position)
            appendTrimmedText(blocks, all.mid(cursor, position - cursor), now);
        cursor = position + 1;
        if (!foundId)
            continue;
        const QUuid id = *foundId;
        const auto it = document.attachments.find(id);
        if (it != document.attachments.end()) {
            const AttachmentInfo &info = it->second;
            Log::line(
                QStringLiteral("🔄 convertToBlocks: Creating block for attachment %1, type: %2")
                    .arg(shortId(id))
                    .arg(attachmentTypeName(info.type)));
            if (info.type == AttachmentType::image)
                blocks.append(makeBlock(BlockType::image, BlockContent::image(id), now));
            else
                blocks.append(makeBlock(BlockType::file, BlockContent::file(id), now));
        } else {
            Log::line(QStringLiteral("🔄 convertToBlocks: ⚠️ Attachment ID %1 not found in "
                                     "richDocument.attachments!")
                          .arg(shortId(id)));
        }
    }
    if (cursor < text.length())
        appendTrimmedText(blocks, all.mid(cursor), now);
    return blocks;
}

RichTextDocument convertFromBlocks(const QList<Block> &blocks, const BlobReader &readBlob)
{
    RichTextDocument document;
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        const Block &block = blocks.at(i);
        if (i > 0)
            document.text.append(QStringLiteral("\n\n"));
        const BlockContent &content = block.content;
        if (content.kind() == BlockContent::Kind::text) {
            document.text.append(content.textValue());
            continue;
        }
        const QUuid blobId = content.blobId();
        AttachmentInfo info;
        info.id = blobId;
        try {
            const std::optional<Blob> blob = readBlob(blobId);
            if (!blob)
                continue;
            info.data = blob->data;
            info.filename = blob->filename;
            info.mimeType = blob->mimeType;
            if (content.kind() == BlockContent::Kind::image)
                info.type = AttachmentType::image;
            else
                info.type = blob->mimeType == QLatin1String("application/pdf")
                    ? AttachmentType::pdf
                    : AttachmentType::file;
        } catch (const std::exception &) {
            info.unreadable = true;
            info.type = content.kind() == BlockContent::Kind::image ? AttachmentType::image
                                                                    : AttachmentType::file;
        }
        document.attachments.insert_or_assign(blobId, info);
        document.text.appendAttachment(blobId);
    }
    return document;
}

} // namespace BlockConversion
