/*
 * Builds small documents in memory, applies insert, delete, update and move operations to them,
 * and compares the block texts that remain, in order. Operations are made in two ways: from an
 * OperationData that is serialised, or from JSON text passed as it stands, so that payloads the
 * typed form cannot express reach the decoder too. Two kinds of failure are kept apart:
 * OperationError for a payload that decodes but lacks a needed field, and NoteDecodingError for
 * one that does not decode. Replay adds ordering by time on top of the same operations.
 */
#include "NotesTestSupport.h"

#include "app/notes/storage/DocumentState.h"
#include "app/notes/storage/OperationError.h"
#include "platform/core/FakeClock.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {
// Shared by blocks and operations unless a test passes another time, so operations made without
// one tie in a replay.
const QDateTime may1(QDate(2024, 5, 1), QTime(12, 0), QTimeZone::utc());

Block block(const QString &text, QUuid id = QUuid::createUuid())
{
    return Block {id, BlockType::text, BlockContent::text(text), may1, may1};
}

QStringList texts(const DocumentState &state)
{
    QStringList out;
    for (const Block &b : state.blocks) {
        out.append(b.content.textValue());
    }
    return out;
}

Operation op(OperationType type, const OperationData &data, QUuid blockId = QUuid::createUuid(),
    QDateTime at = may1)
{
    return Operation {QUuid::createUuid(), type, blockId, QString::fromUtf8(data.toJson()), at};
}

// The payload is not checked here, so a test can pass a JSON null, a fraction or text that is not
// JSON.
Operation raw(OperationType type, const QString &json, QUuid blockId = QUuid::createUuid())
{
    return Operation {QUuid::createUuid(), type, blockId, json, may1};
}
} // namespace

TEST(OperationLogTest, InsertClampsItsPosition)
{
    const struct
    {
        const char *name;
        qint64 position;
        QStringList expected;
    } cases[] = {
        {"negative goes first", -5, {"new", "a", "b", "c"}},
        {"past the end goes last", 1000, {"a", "b", "c", "new"}},
        {"inside", 1, {"a", "new", "b", "c"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        DocumentState state {"t", {block("a"), block("b"), block("c")}};
        // With three blocks, -5 acts as position 0 and 1000 as position 3, the end; neither is an
        // error.
        state.apply(op(OperationType::insert, OperationData {block("new"), {}, c.position}));
        EXPECT_EQ(texts(state), c.expected);
        EXPECT_EQ(state.title, "t");
    }
}

TEST(OperationLogTest, MissingPayloadFieldsFail)
{
    const struct
    {
        const char *name;
        Operation operation;
        QString description;
    } cases[] = {
        {"insert without position", op(OperationType::insert, OperationData {block("x"), {}, {}}),
            "Missing operation data: insert requires block and position"},
        {"insert without block", op(OperationType::insert, OperationData {{}, {}, 0}),
            "Missing operation data: insert requires block and position"},
        {"update without content", op(OperationType::update, OperationData {}),
            "Missing operation data: update requires content"},
        {"move without position", raw(OperationType::move, R"({"position":null})"),
            "Missing operation data: move requires position"},
    };
    // An explicit JSON null counts as a missing field, not as undecodable JSON, so the move case
    // expects the same error kind as the others.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        DocumentState state {"t", {block("a")}};
        try {
            state.apply(c.operation);
            ADD_FAILURE() << "applied";
        } catch (const OperationError &error) {
            EXPECT_EQ(error.kind(), OperationError::Kind::missingData);
            EXPECT_EQ(error.description(), c.description);
        }
        // A failed operation must leave the block list as it was.
        EXPECT_EQ(texts(state), QStringList {"a"});
    }
}

TEST(OperationLogTest, DeleteUpdateAndMove)
{
    FakeClockScope clock;
    // Two blocks share this id, and the delete must remove both, not just the first it meets.
    const QUuid twin = QUuid::createUuid();
    DocumentState state {"t", {block("a", twin), block("b"), block("c", twin)}};
    state.apply(raw(OperationType::delete_, "{}", twin));
    EXPECT_EQ(texts(state), QStringList {"b"});
    // A delete needs no fields, yet its payload is still decoded: bad JSON throws and the block
    // stays.
    EXPECT_THROW(state.apply(raw(OperationType::delete_, "not json", state.blocks[0].id)),
        NoteDecodingError);
    EXPECT_EQ(texts(state), QStringList {"b"});

    // One block is left, so position 7 is clamped and the block stays where it is.
    state.apply(op(OperationType::move, OperationData {{}, {}, 7}, state.blocks[0].id));
    EXPECT_EQ(texts(state), QStringList {"b"});

    // The update stamps the block with the current time; the operation's own timestamp, may1, is
    // not what updatedAt takes.
    clock.clock.advance(5000);
    state.apply(op(OperationType::update, OperationData {{}, BlockContent::text("B"), {}},
        state.blocks[0].id));
    EXPECT_EQ(texts(state), QStringList {"B"});
    EXPECT_EQ(state.blocks[0].updatedAt, clock.clock.now());
    // The default block id is random and matches no block: a valid update for it is ignored
    // without an error.
    state.apply(op(OperationType::update, OperationData {{}, BlockContent::text("Z"), {}}));
    EXPECT_EQ(texts(state), QStringList {"B"});
    // This id and the next match no block either, and both still throw, so decoding does not wait
    // for the block to be found.
    EXPECT_THROW(state.apply(raw(OperationType::update, R"({"content":{"type":"video"}})")),
        NoteDecodingError);
    EXPECT_THROW(state.apply(raw(OperationType::move, R"({"position":1.5})")), NoteDecodingError);
}

TEST(OperationLogTest, ReplayIsAStableSortByTimestamp)
{
    DocumentState state {"t", {}};
    // Position 100 is past the end every time, so each insert appends and the final texts show the
    // order in which the operations ran.
    const auto insertAt = [](const QString &text, qint64 position, QDateTime at) {
        return op(OperationType::insert, OperationData {block(text), {}, position}, QUuid(), at);
    };
    state.replay({
        insertAt("late", 100, may1.addSecs(10)),
        insertAt("same-1", 100, may1),
        insertAt("same-2", 100, may1),
        insertAt("earliest", 100, may1.addSecs(-10)),
    });
    EXPECT_EQ(texts(state), (QStringList {"earliest", "same-1", "same-2", "late"}));

    DocumentState unchanged {"t", {block("a")}};
    unchanged.replay({});
    EXPECT_EQ(texts(unchanged), QStringList {"a"});

    // Replay is not all or nothing: the insert before the failing update stays, and the one a
    // second after it is not applied.
    DocumentState failing {"t", {}};
    EXPECT_THROW(failing.replay({insertAt("one", 0, may1),
                     op(OperationType::update, OperationData {}, QUuid(), may1.addSecs(1)),
                     insertAt("never", 0, may1.addSecs(2))}),
        OperationError);
    EXPECT_EQ(texts(failing), QStringList {"one"});
}
