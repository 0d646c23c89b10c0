// A server-sent-events stream fed to the parser in the chunks a network delivers, cut anywhere.
#include "FuzzSupport.h"

#include "app/dictation/SSEParser.h"

namespace {
QList<SSEParser::Event> parseInChunks(const QByteArray &stream, const QList<qsizetype> &cuts)
{
    SSEParser parser;
    QList<SSEParser::Event> events;
    qsizetype from = 0;
    for (qsizetype cut : cuts) {
        parser.buffer += QString::fromUtf8(stream.mid(from, cut - from));
        events += parser.parse();
        from = cut;
    }
    parser.buffer += QString::fromUtf8(stream.mid(from));
    events += parser.parse();
    return events;
}
} // namespace

TAVRIN_FUZZ_TARGET(sse)
{
    // The first byte says how many cuts; each following byte is the gap to the next cut.
    fuzz::Reader reader(input);
    const int cutCount = reader.byte() % 16;
    QList<quint8> gaps;
    for (int i = 0; i < cutCount; ++i) {
        gaps.append(reader.byte());
    }
    const QByteArray stream = reader.rest();
    // Cut only between UTF-8 sequences, as the stream's reader does: bytes of one character
    // never reach the parser apart.
    QList<qsizetype> cuts;
    qsizetype at = 0;
    for (quint8 gap : gaps) {
        at += gap;
        while (at < stream.size() && (quint8(stream.at(at)) & 0xC0) == 0x80) {
            ++at;
        }
        if (at >= stream.size()) {
            break;
        }
        cuts.append(at);
    }
    const QList<SSEParser::Event> whole = parseInChunks(stream, {});
    const QList<SSEParser::Event> pieces = parseInChunks(stream, cuts);
    // A complete event (ended by a blank line) is the same however the bytes arrived.
    if (whole != pieces) {
        qFatal("events differ with the chunk boundaries");
    }
}
