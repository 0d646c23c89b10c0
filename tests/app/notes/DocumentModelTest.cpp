#include "NotesTestSupport.h"

#include "app/notes/storage/DocumentState.h"
#include "app/notes/storage/NotesError.h"
#include "app/notes/storage/NotesText.h"
#include "app/notes/storage/Snapshot.h"
#include "platform/core/FakeClock.h"

#include <QJsonDocument>
#include <QTimeZone>
#include <QUuid>

#include <gtest/gtest.h>

namespace {
const QDateTime may1(QDate(2024, 5, 1), QTime(12, 0), QTimeZone::utc());

Block block(const QString &text, QUuid id = QUuid::createUuid())
{
    return Block {id, BlockType::text, BlockContent::text(text), may1, may1};
}

QStringList texts(const QList<Block> &blocks)
{
    QStringList out;
    for (const Block &b : blocks) {
        out.append(b.content.textValue());
    }
    return out;
}

QString decodingFailure(const QByteArray &json)
{
    try {
        Block::decodeList(json);
    } catch (const NoteDecodingError &error) {
        return error.debugDescription();
    }
    return QStringLiteral("(decoded)");
}
} // namespace

TEST(NotesTextTest, DatesReadOnlyInTheExactForm)
{
    EXPECT_EQ(NotesText::formatDate(may1.addMSecs(999)), "2024-05-01T12:00:00Z");
    EXPECT_EQ(NotesText::formatDate(QDateTime(QDate(2024, 5, 1), QTime(14, 0), QTimeZone(7200))),
        "2024-05-01T12:00:00Z");
    EXPECT_EQ(NotesText::parseDate(u"2024-05-01T12:00:00Z"), may1);
    const char *rejected[] = {"2024-05-01T12:00:00.000Z", "2024-05-01T12:00:00+00:00",
        "2024-05-01T12:00:00", "2024-05-01T12:00:00z", "2024-05-01", "2024-05-01 12:00:00Z",
        " 2024-05-01T12:00:00Z", "2024-02-30T12:00:00Z", "2024-05-01T24:00:00Z", "20240501T120000Z",
        "２０２４-05-01T12:00:00Z", ""};
    for (const char *text : rejected) {
        EXPECT_EQ(NotesText::parseDate(QString::fromUtf8(text)), std::nullopt) << text;
    }
}

TEST(NotesTextTest, UUIDsAreUpperCaseAndStrict)
{
    const QUuid id = QUuid::fromString(QStringLiteral("{abcdef01-2345-6789-abcd-ef0123456789}"));
    EXPECT_EQ(NotesText::formatUUID(id), "ABCDEF01-2345-6789-ABCD-EF0123456789");
    EXPECT_EQ(NotesText::parseUUID(u"abcdef01-2345-6789-abcd-ef0123456789"), id);
    EXPECT_EQ(NotesText::parseUUID(u"{abcdef01-2345-6789-abcd-ef0123456789}"), std::nullopt);
    EXPECT_EQ(NotesText::parseUUID(u"abcdef01x2345-6789-abcd-ef0123456789"), std::nullopt);
    EXPECT_EQ(NotesText::parseUUID(u"ABCDEFG1-2345-6789-ABCD-EF0123456789"), std::nullopt);
}

TEST(DocumentModelTest, BlocksJsonForm)
{
    const QUuid blobId = QUuid::createUuid();
    const Block noCaption {
        QUuid::createUuid(), BlockType::image, BlockContent::image(blobId), may1, may1};
    const Block emptyCaption {
        QUuid::createUuid(), BlockType::image, BlockContent::image(blobId, QString()), may1, may1};
    const Block file {QUuid::createUuid(), BlockType::file, BlockContent::file(blobId), may1, may1};

    const QJsonArray array
        = QJsonDocument::fromJson(Block::encodeList({block("hi"), noCaption, emptyCaption, file}))
              .array();
    const QJsonObject text = array[0].toObject();
    // The id is upper-case UUID text; a missing id reads as the empty string, so check both.
    const QString id = text["id"].toString();
    EXPECT_FALSE(QUuid::fromString(id).isNull()) << id.toStdString();
    EXPECT_EQ(id, id.toUpper());
    EXPECT_EQ(text["type"].toString(), "text");
    EXPECT_EQ(text["createdAt"].toString(), "2024-05-01T12:00:00Z");
    EXPECT_EQ(text["content"].toObject(), (QJsonObject {{"type", "text"}, {"text", "hi"}}));
    EXPECT_FALSE(array[1].toObject()["content"].toObject().contains("caption"));
    EXPECT_EQ(array[1].toObject()["content"].toObject()["blobId"].toString(),
        NotesText::formatUUID(blobId));
    EXPECT_EQ(array[2].toObject()["content"].toObject()["caption"], QJsonValue(""));
    EXPECT_EQ(array[3].toObject()["content"].toObject(),
        (QJsonObject {{"type", "file"}, {"blobId", NotesText::formatUUID(blobId)}}));

    const QList<Block> back = Block::decodeList(Block::encodeList({noCaption, emptyCaption, file}));
    EXPECT_EQ(back, (QList<Block> {noCaption, emptyCaption, file}));
    EXPECT_EQ(Block::encodeList({}), "[]");
    EXPECT_TRUE((Snapshot {1, "t", "[]", may1}).decodeBlocks().isEmpty());
}

TEST(DocumentModelTest, DatesKeepWholeSecondsOnly)
{
    Block precise = block("x");
    precise.createdAt = may1.addMSecs(640);
    const Snapshot snapshot = Snapshot::make(1, "t", {precise}, may1);
    const Block back = snapshot.decodeBlocks().first();
    EXPECT_EQ(back.createdAt, may1);
    EXPECT_NE(back, precise);
}

TEST(DocumentModelTest, MalformedBlocksFailToDecode)
{
    const QString id = NotesText::formatUUID(QUuid::createUuid());
    const auto withContent
        = [&](const QString &content, const QString &date = "2024-05-01T12:00:00Z") {
              return QStringLiteral(R"([{"id":"%1","type":"text","content":%2,"createdAt":"%3",)"
                                    R"("updatedAt":"2024-05-01T12:00:00Z"}])")
                  .arg(id, content, date)
                  .toUtf8();
          };
    EXPECT_EQ(
        decodingFailure(withContent(R"({"type":"video"})")), "Unknown block content type: video");
    EXPECT_NE(decodingFailure(withContent(R"({"type":"text"})")), "(decoded)");
    EXPECT_NE(decodingFailure(withContent(R"({"type":"text","text":5})")), "(decoded)");
    EXPECT_NE(decodingFailure(withContent(R"({"type":"image","blobId":"nope"})")), "(decoded)");
    EXPECT_NE(
        decodingFailure(withContent(R"({"type":"text","text":""})", "2024-05-01T12:00:00.5Z")),
        "(decoded)");
    EXPECT_EQ(decodingFailure(withContent(R"({"type":"text","text":""})")), "(decoded)");
    EXPECT_NE(decodingFailure("[{"), "(decoded)");
    EXPECT_NE(decodingFailure("{}"), "(decoded)");
    EXPECT_EQ(decodingFailure(withContent(R"({"type":"image","blobId":"%1","caption":null})")
                                  .replace("%1", id.toUtf8())),
        "(decoded)");
}

TEST(DocumentModelTest, BlockEditsActOnTheFirstMatchAndClamp)
{
    FakeClockScope clock;
    const QUuid a = QUuid::createUuid();
    const QUuid b = QUuid::createUuid();
    const QUuid missing = QUuid::createUuid();
    struct Case
    {
        const char *name;
        QUuid id;
        qint64 position;
        QStringList expected;
    };
    const Case cases[] = {
        {"past the end", a, 99, {"b", "c", "a"}},
        {"negative", a, -3, {"a", "b", "c"}},
        {"to the start", b, -1, {"b", "a", "c"}},
        {"unknown id", missing, 0, {"a", "b", "c"}},
        {"middle", a, 1, {"b", "a", "c"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DocumentState state {"t", {block("a", a), block("b", b), block("c")}};
        state.moveBlock(c.id, c.position);
        EXPECT_EQ(texts(state.blocks), c.expected);
    }

    DocumentState twins {"t", {block("first", a), block("second", a)}};
    twins.moveBlock(a, 5);
    EXPECT_EQ(texts(twins.blocks), (QStringList {"second", "first"}));
    clock.clock.advance(60'000);
    twins.updateBlockContent(a, BlockContent::text("second"));
    EXPECT_EQ(texts(twins.blocks), (QStringList {"second", "first"}));
    EXPECT_EQ(twins.blocks[0].updatedAt, clock.clock.now());
    EXPECT_EQ(twins.blocks[1].updatedAt, may1);
    EXPECT_EQ(twins.blocks[0].createdAt, may1);
    twins.updateBlockContent(missing, BlockContent::text("zzz"));
    EXPECT_EQ(texts(twins.blocks), (QStringList {"second", "first"}));
}
