#include "NotesTestSupport.h"

#include "app/notes/document/BlockConversion.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

const QDateTime now = QDateTime::fromSecsSinceEpoch(1'700'000'000, QTimeZone::utc());

AttachmentInfo attachment(AttachmentType type)
{
    AttachmentInfo info;
    info.id = QUuid::createUuid();
    info.type = type;
    info.filename = QStringLiteral("a");
    return info;
}

// Blocks in a comparable form: "text:…", "image:<n>", "file:<n>" with n the attachment's index.
QStringList shape(const QList<Block> &blocks, const QList<QUuid> &ids)
{
    QStringList out;
    for (const Block &block : blocks) {
        switch (block.content.kind()) {
        case BlockContent::Kind::text:
            out << QStringLiteral("text:") + block.content.textValue();
            break;
        case BlockContent::Kind::image:
            out << QStringLiteral("image:%1").arg(ids.indexOf(block.content.blobId()));
            break;
        case BlockContent::Kind::file:
            out << QStringLiteral("file:%1").arg(ids.indexOf(block.content.blobId()));
            break;
        }
    }
    return out;
}

struct ToBlocksCase
{
    const char *name;
    // '@' = an identified attachment (image, then file, alternating), '?' = an attachment
    // character without an id, '!' = an id missing from the table.
    QString text;
    QStringList expected;
};

class ToBlocks : public ::testing::TestWithParam<ToBlocksCase>
{
};

TEST_P(ToBlocks, GivesTheBlocksInTextOrder)
{
    const ToBlocksCase &row = GetParam();
    RichTextDocument document;
    QList<QUuid> ids;
    int made = 0;
    for (QChar c : row.text) {
        if (c == QLatin1Char('@')) {
            AttachmentInfo info
                = attachment(made++ % 2 == 0 ? AttachmentType::image : AttachmentType::file);
            ids << info.id;
            document.attachments.insert({info.id, info});
            document.text.appendAttachment(info.id);
        } else if (c == QLatin1Char('?')) {
            document.text.append(QString(AttributedText::attachmentCharacter));
        } else if (c == QLatin1Char('!')) {
            document.text.appendAttachment(QUuid::createUuid());
        } else {
            document.text.append(QString(c));
        }
    }
    const QList<Block> blocks = BlockConversion::convertToBlocks(document, now);
    EXPECT_EQ(shape(blocks, ids), row.expected);
    for (const Block &block : blocks) {
        EXPECT_FALSE(block.id.isNull());
        EXPECT_EQ(block.createdAt, now);
        EXPECT_EQ(block.updatedAt, now);
    }
}

const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");

INSTANTIATE_TEST_SUITE_P(Cases, ToBlocks,
    ::testing::Values(ToBlocksCase {"Empty", QString(), {}},
        ToBlocksCase {"OnlyWhitespace", QStringLiteral("  \n\n \t\n"), {}},
        ToBlocksCase {"TrimmedAround", QStringLiteral("  Hello\n\nWorld \n"),
            {QStringLiteral("text:Hello\n\nWorld")}},
        ToBlocksCase {"AttachmentFirst", QStringLiteral("@\nafter"),
            {QStringLiteral("image:0"), QStringLiteral("text:after")}},
        ToBlocksCase {"TwoAttachmentsOneLineApart", QStringLiteral("@\n@"),
            {QStringLiteral("image:0"), QStringLiteral("file:1")}},
        ToBlocksCase {"SurrogatePairBeforeAttachment", emoji + QStringLiteral("@x"),
            {QStringLiteral("text:") + emoji, QStringLiteral("image:0"), QStringLiteral("text:x")}},
        ToBlocksCase {"UnidentifiedCharacterDroppedNotGuessed", QStringLiteral("a?b@"),
            {QStringLiteral("text:a"), QStringLiteral("text:b"), QStringLiteral("image:0")}},
        ToBlocksCase {"IdMissingFromTableDropped", QStringLiteral("a!b"),
            {QStringLiteral("text:a"), QStringLiteral("text:b")}}),
    [](const auto &info) { return std::string(info.param.name); });

Block blobBlock(BlockType type, const QUuid &blob)
{
    Block block = NotesTestSupport::textBlock({});
    block.type = type;
    block.content = type == BlockType::image ? BlockContent::image(blob, QStringLiteral("caption"))
                                             : BlockContent::file(blob);
    return block;
}

TEST(FromBlocks, SeparatesBlocksAndKeepsSeparatorOfAMissingBlob)
{
    const QList<Block> blocks {NotesTestSupport::textBlock(QStringLiteral("A")),
        blobBlock(BlockType::image, QUuid::createUuid()),
        NotesTestSupport::textBlock(QStringLiteral("B"))};
    const RichTextDocument document = BlockConversion::convertFromBlocks(
        blocks, [](const QUuid &) { return std::optional<Blob>(); });
    EXPECT_EQ(document.text.text, QStringLiteral("A\n\n\n\nB"));
    EXPECT_TRUE(document.attachments.empty());
}

TEST(FromBlocks, RecordTypesFollowBlockAndMimeType)
{
    struct Row
    {
        BlockType block;
        QString mime;
        AttachmentType expected;
    };
    for (const Row &row :
        {Row {BlockType::file, QStringLiteral("application/pdf"), AttachmentType::pdf},
            Row {BlockType::file, QStringLiteral("image/png"), AttachmentType::file},
            Row {BlockType::file, QStringLiteral("text/plain"), AttachmentType::file},
            Row {BlockType::image, QStringLiteral("image/png"), AttachmentType::image}}) {
        const QUuid id = QUuid::createUuid();
        const RichTextDocument document = BlockConversion::convertFromBlocks(
            {blobBlock(row.block, id)}, [&](const QUuid &wanted) {
                return std::optional<Blob>(Blob {wanted, "x", row.mime, QStringLiteral("n")});
            });
        ASSERT_EQ(document.attachments.size(), 1u) << row.mime.toStdString();
        EXPECT_EQ(document.attachments.at(id).type, row.expected) << row.mime.toStdString();
        EXPECT_EQ(document.text.attachmentIdAt(0), id);
    }
}

TEST(FromBlocks, RoundTripMergesTextDropsCaptionsAndKeepsUnreadableAttachments)
{
    const QUuid image = QUuid::createUuid();
    const QUuid unreadable = QUuid::createUuid();
    const QList<Block> blocks {NotesTestSupport::textBlock(QStringLiteral("A")),
        NotesTestSupport::textBlock(QStringLiteral("B")), blobBlock(BlockType::image, image),
        blobBlock(BlockType::image, unreadable)};
    const RichTextDocument document
        = BlockConversion::convertFromBlocks(blocks, [&](const QUuid &id) -> std::optional<Blob> {
              if (id == unreadable)
                  throw std::runtime_error("unreadable");
              return Blob {id, "png", QStringLiteral("image/png"), QStringLiteral("i.png")};
          });
    EXPECT_TRUE(document.attachments.at(unreadable).unreadable);
    const QList<Block> saved = BlockConversion::convertToBlocks(document, now);
    EXPECT_EQ(shape(saved, {image, unreadable}),
        (QStringList {
            QStringLiteral("text:A\n\nB"), QStringLiteral("image:0"), QStringLiteral("image:1")}));
    EXPECT_FALSE(saved.at(1).content.caption().has_value());
}

TEST(MimeTypes, FollowTheExtensionTable)
{
    struct Row
    {
        const char *name;
        const char *mime;
        AttachmentType type;
    };
    for (const Row &row : {Row {"Photo.JPG", "image/jpeg", AttachmentType::image},
             Row {"notes", "application/octet-stream", AttachmentType::file},
             Row {"archive.tar.gz", "application/octet-stream", AttachmentType::file},
             Row {"paper.PDF", "application/pdf", AttachmentType::pdf},
             Row {"readme.md", "text/markdown", AttachmentType::file},
             Row {"dir.png/file", "application/octet-stream", AttachmentType::file}}) {
        const QString mime = mimeTypeFor(QString::fromUtf8(row.name));
        EXPECT_EQ(mime, QString::fromUtf8(row.mime)) << row.name;
        EXPECT_EQ(attachmentTypeFor(mime), row.type) << row.name;
    }
}

} // namespace
