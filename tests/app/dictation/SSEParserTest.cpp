/*
 * Runs SSEParser on event-stream text in two ways: filling its public buffer and calling parse(),
 * which takes out finished blocks and returns their events, or handing a single block to the
 * static parseEvent(). A blank line finishes a block, so text after the last one stays in the
 * buffer for a later call. parseEvent() answers nullopt for a block that gives no event.
 */
#include "app/dictation/SSEParser.h"

#include <gtest/gtest.h>

TEST(SSEParserTest, CompleteBlocksBecomeEventsAndTheRestWaits)
{
    SSEParser parser;
    // The text stops inside a type name, as a network read may. The tail must survive parse()
    // unchanged, because "ng" appended below turns "event: pi" into "event: ping".
    parser.buffer = QStringLiteral(
        "event: result\ndata: {\"transcription\":\"hi\",\"audioSize\":10}\n\nevent: pi");
    const QList<SSEParser::Event> events = parser.parse();
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(std::get<SSEParser::Result>(events[0]), (SSEParser::Result {"hi", 10}));
    EXPECT_EQ(parser.buffer, QStringLiteral("event: pi"));

    parser.buffer += QStringLiteral("ng\ndata: {}");
    // The block already has a type and data, but more lines could still follow, so it waits for
    // the blank line.
    EXPECT_TRUE(parser.parse().isEmpty());
    EXPECT_EQ(parser.buffer, QStringLiteral("event: ping\ndata: {}"));
    parser.buffer += QStringLiteral("\n\n");
    const auto ping = parser.parse();
    ASSERT_EQ(ping.size(), 1);
    EXPECT_TRUE(std::holds_alternative<SSEParser::Ping>(ping[0]));
    EXPECT_TRUE(parser.buffer.isEmpty());
}

TEST(SSEParserTest, BlocksByType)
{
    using E = SSEParser::Event;
    // A known type with missing or malformed data gives nullopt and does not fall back to Unknown.
    // Unknown is for types the parser has no case for, and carries the type and data on.
    const struct
    {
        const char *name;
        QString block;
        std::optional<E> event;
    } cases[] = {
        {"ping without data", "event: ping", std::nullopt},
        {"ping", "event: ping\ndata: x", E(SSEParser::Ping {})},
        {"custom", "event: custom\ndata: x", E(SSEParser::Unknown {"custom", "x"})},
        {"types keep their case", "event: Done\ndata: x", E(SSEParser::Unknown {"Done", "x"})},
        {"done", "event:done\ndata:", E(SSEParser::Done {})},
        {"blanks and tabs trimmed", "event: \tcustom \ndata:  a b\t",
            E(SSEParser::Unknown {"custom", "a b"})},
        {"later line wins", "event: ping\nevent: custom\ndata: 1\ndata: 2",
            E(SSEParser::Unknown {"custom", "2"})},
        {"no type", "data: x", std::nullopt},
        {"error", "event: error\ndata: {\"code\":\"E1\",\"message\":\"Terms exceed limit\"}",
            E(SSEParser::Error {"E1", "Terms exceed limit"})},
        {"error without code", "event: error\ndata: {\"message\":\"m\"}", std::nullopt},
        {"result not JSON", "event: result\ndata: hi", std::nullopt},
        {"result size as text",
            "event: result\ndata: {\"transcription\":\"hi\",\"audioSize\":\"10\"}", std::nullopt},
        {"result fractional size",
            "event: result\ndata: {\"transcription\":\"hi\",\"audioSize\":1.5}", std::nullopt},
        {"result size beyond every integer",
            "event: result\ndata: {\"transcription\":\"hi\",\"audioSize\":1e300}", std::nullopt},
        {"other lines ignored", ": comment\nid: 4\nevent: custom\nretry: 1\ndata: y",
            E(SSEParser::Unknown {"custom", "y"})},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(SSEParser::parseEvent(c.block), c.event) << c.name;
    }
}

TEST(SSEParserTest, ABufferWithoutABlankLineIsLeftAlone)
{
    SSEParser parser;
    // One line feed ends only the data line; it takes two in a row to end the block.
    parser.buffer = QStringLiteral("event: result\ndata: {}\n");
    EXPECT_TRUE(parser.parse().isEmpty());
    EXPECT_EQ(parser.buffer, QStringLiteral("event: result\ndata: {}\n"));

    // Blocks that give no event are skipped, the others keep their order.
    parser.buffer = QStringLiteral("event: a\ndata: 1\n\nevent: ping\n\nevent: b\ndata: 2\n\n");
    // Three blocks go in, but the ping has no data line, so two events come out.
    const auto events = parser.parse();
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(std::get<SSEParser::Unknown>(events[0]).event, QStringLiteral("a"));
    EXPECT_EQ(std::get<SSEParser::Unknown>(events[1]).event, QStringLiteral("b"));
}
