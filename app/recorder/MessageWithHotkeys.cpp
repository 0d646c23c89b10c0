/*
 * Breaks a status message into positioned runs of text and draws them. parts() separates hot keys
 * from plain text, tokens() cuts the plain text further at line-break opportunities, and
 * LineBreaker places the pieces from left to right, wrapping or ending in an ellipsis. The
 * resulting Layout holds finished positions, so paint() does no breaking; it must get the same
 * theme as layout(), since the positions were measured with that theme's fonts.
 */
#include "app/recorder/MessageWithHotkeys.h"

#include "HaldenKit/Components/Text.h"
#include "HaldenKit/Theme/Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

using Part = MessageWithHotkeys::MessagePart;

// A piece that never breaks inside: a hot key, or a word of plain text with its trailing spaces.
QList<Part> tokens(const QString &message)
{
    // "Text copied" becomes "Text " and "copied", while a hot key stays one piece even if it
    // contains spaces.
    QList<Part> result;
    for (const Part &part : MessageWithHotkeys::parts(message)) {
        if (part.isHotkey) {
            result.append(part);
            continue;
        }
        QTextBoundaryFinder finder(QTextBoundaryFinder::Line, part.text);
        qsizetype start = 0;
        while (finder.toNextBoundary() != -1) {
            const qsizetype end = finder.position();
            if (end > start) {
                result.append({part.text.mid(start, end - start), false});
            }
            start = end;
        }
        if (start < part.text.size()) {
            result.append({part.text.mid(start), false});
        }
    }
    return result;
}

// Used when checking whether a piece fits and for the widest line, so a space at the end of a line
// may hang past the edge without forcing a break.
QString withoutTrailingSpaces(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace()) {
        --end;
    }
    return text.left(end);
}

// The longest run of whole characters (grapheme clusters) of text, followed by suffix, that is
// at most room wide; at least one character when force is set.
QString longestPrefix(const QString &text, const QString &suffix, const QFontMetricsF &metrics,
    double room, bool force)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype best = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        // The whole prefix is measured together with the suffix each time, since kerning and
        // shaping can make it differ from a sum of characters. With room 30, characters 10 wide
        // and a suffix of 10, "abcd" gives "ab".
        if (metrics.horizontalAdvance(text.left(end) + suffix) > room) {
            if (best == 0 && force) {
                // Taking one character even when it is too wide guarantees progress; without it
                // the splitting loop in run() would never shorten its piece.
                best = end;
            }
            break;
        }
        best = end;
    }
    return text.left(best);
}

// Holds the pen position, current line and result of one layout. None of it is reset, so each
// instance serves a single run().
class LineBreaker
{
public:
    LineBreaker(const Theme &theme, double maxWidth, int maxLines)
        : plain(MessageWithHotkeys::plainFont(theme))
        , key(MessageWithHotkeys::hotkeyFont(theme))
        , maxWidth(maxWidth)
        , maxLines(std::max(1, maxLines))
        , lineStep(std::max(plain.lineSpacing(), key.lineSpacing()))
        , lineHeight(std::max(plain.height(), key.height()))
    {
    }

    MessageWithHotkeys::Layout run(const QString &message)
    {
        // A copy, because a piece that is too long is eaten away from the front below.
        for (Part token : tokens(message)) {
            const QFontMetricsF &metrics = token.isHotkey ? key : plain;
            // At the start of a line the piece stays put, since a further line would be no wider.
            if (x > 0 && x + metrics.horizontalAdvance(withoutTrailingSpaces(token.text)) > maxWidth
                && !newLine(token)) {
                break;
            }
            // A word or key wider than a whole line breaks between characters.
            bool fits = true;
            // With a width of 100, a word of 25 characters each 10 wide fills two lines with 10
            // characters each and leaves 5, which fit and are placed after the loop.
            while (metrics.horizontalAdvance(withoutTrailingSpaces(token.text)) > maxWidth - x) {
                const QString head = longestPrefix(token.text, {}, metrics, maxWidth - x, true);
                place({head, token.isHotkey});
                token.text.remove(0, head.size());
                // The empty check comes first, so a piece that was used up exactly does not open a
                // blank line or add an ellipsis.
                if (token.text.isEmpty() || !newLine(token)) {
                    fits = false;
                    break;
                }
            }
            if (fits && !token.text.isEmpty()) {
                place(token);
            }
            // The ellipsis may have been added inside the splitting loop, whose break leaves only
            // that loop.
            if (result.elided) {
                break;
            }
        }
        // An empty message still counts as one line, so it has a width of 0 but a full line's
        // height.
        result.lineCount = result.runs.isEmpty() ? 1 : line + 1;
        // The last line adds its height instead of a step: 3 lines with a step of 20 and a height
        // of 18 make 2 * 20 + 18 = 58.
        result.size = {widest, (result.lineCount - 1) * lineStep + lineHeight};
        return result;
    }

private:
    // The pen advances by the full width, trailing spaces included, so the next piece starts after
    // the gap; the widest line leaves them out.
    void place(const Part &token)
    {
        const QFontMetricsF &metrics = token.isHotkey ? key : plain;
        const double width = metrics.horizontalAdvance(token.text);
        result.runs.append({token.text, token.isHotkey, QPointF(x, line * lineStep), width, line});
        widest = std::max(widest, x + metrics.horizontalAdvance(withoutTrailingSpaces(token.text)));
        x += width;
    }

    // Starts the next line for token; on the last line instead ends the text with an ellipsis
    // and returns false.
    bool newLine(const Part &token)
    {
        if (line + 1 < maxLines) {
            ++line;
            x = 0;
            return true;
        }
        result.elided = true;
        const QString ellipsis(QChar(0x2026));
        const QFontMetricsF &metrics = token.isHotkey ? key : plain;
        // First tries to keep the beginning of the piece that did not fit, with the ellipsis
        // attached. Not forced, so it may come back empty.
        const QString head = longestPrefix(token.text, ellipsis, metrics, maxWidth - x, false);
        if (!withoutTrailingSpaces(head).isEmpty()) {
            place({head + ellipsis, token.isHotkey});
            return false;
        }
        // No character of the next piece fits: the ellipsis goes after the line's last piece,
        // which gives way to it when the line is full.
        while (!result.runs.isEmpty() && result.runs.last().line == line) {
            MessageWithHotkeys::Run &last = result.runs.last();
            const QFontMetricsF &lastMetrics = last.isHotkey ? key : plain;
            const QString text = withoutTrailingSpaces(last.text) + ellipsis;
            if (last.position.x() + lastMetrics.horizontalAdvance(text) <= maxWidth) {
                last.text = text;
                last.width = lastMetrics.horizontalAdvance(text);
                break;
            }
            // Read before the removal, because last refers into the list and is invalid
            // afterwards.
            x = last.position.x();
            result.runs.removeLast();
        }
        // Every piece of the line gave way, so the ellipsis stands alone, even if the line is
        // narrower than it.
        if (result.runs.isEmpty() || result.runs.last().line != line) {
            x = 0;
            place({ellipsis, false});
        }
        // A removed or shortened piece may have set the widest line, so it is measured again from
        // the runs that remain.
        widest = 0;
        for (const MessageWithHotkeys::Run &r : result.runs) {
            const QFontMetricsF &m = r.isHotkey ? key : plain;
            widest = std::max(
                widest, r.position.x() + m.horizontalAdvance(withoutTrailingSpaces(r.text)));
        }
        return false;
    }

    QFontMetricsF plain;
    QFontMetricsF key;
    double maxWidth;
    int maxLines;
    double lineStep;
    double lineHeight;
    MessageWithHotkeys::Layout result;
    double x = 0;
    int line = 0;
    double widest = 0;
};

} // namespace

// "Press [key:Ctrl+V] to paste" gives "Press ", the key "Ctrl+V" and " to paste". A key ends at
// the first closing bracket, so it cannot contain one.
QList<MessageWithHotkeys::MessagePart> MessageWithHotkeys::parts(const QString &message)
{
    static const QRegularExpression pattern(QStringLiteral("\\[key:([^\\]]+)\\]"));
    QList<MessagePart> result;
    qsizetype position = 0;
    QRegularExpressionMatchIterator matches = pattern.globalMatch(message);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        // Skips the empty gap before a key that starts the message or directly follows another
        // key.
        if (match.capturedStart() > position) {
            result.append({message.mid(position, match.capturedStart() - position), false});
        }
        result.append({match.captured(1), true});
        position = match.capturedEnd();
    }
    if (position < message.size()) {
        result.append({message.mid(position), false});
    }
    return result;
}

QFont MessageWithHotkeys::plainFont(const Theme &theme)
{
    return HUI::tokenForSize(theme, HUI::TextSize::medium).font();
}

QFont MessageWithHotkeys::hotkeyFont(const Theme &theme)
{
    TypographyToken token = HUI::tokenForSize(theme, HUI::TextSize::medium);
    // The token is a copy, so the theme's own weight stays as it is.
    token.weight = FontWeight::semibold;
    return token.font();
}

QSizeF MessageWithHotkeys::naturalSize(const QString &message, const Theme &theme)
{
    // The default width and line count are unlimited, so nothing wraps or is shortened.
    return layout(message, theme).size;
}

MessageWithHotkeys::Layout MessageWithHotkeys::layout(
    const QString &message, const Theme &theme, double maxWidth, int maxLines)
{
    return LineBreaker(theme, maxWidth, maxLines).run(message);
}

void MessageWithHotkeys::paint(QPainter &painter, const QPointF &origin, const Layout &layout,
    const Theme &theme, const QColor &color)
{
    const QFont plain = plainFont(theme);
    const QFont key = hotkeyFont(theme);
    const QFontMetricsF plainMetrics(plain);
    const QFontMetricsF keyMetrics(key);
    // Must match LineBreaker's line height, or the text would sit off centre in the space that was
    // measured for it.
    const double lineHeight = std::max(plainMetrics.height(), keyMetrics.height());
    painter.save();
    painter.setPen(color);
    for (const Run &run : layout.runs) {
        const QFontMetricsF &metrics = run.isHotkey ? keyMetrics : plainMetrics;
        painter.setFont(run.isHotkey ? key : plain);
        // The pieces of a line share one centre line.
        const QPointF topLeft = origin + run.position;
        const double baseline
            = topLeft.y() + (lineHeight - metrics.height()) / 2 + metrics.ascent();
        painter.drawText(QPointF(topLeft.x(), baseline), run.text);
    }
    painter.restore();
}
