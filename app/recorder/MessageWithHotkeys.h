#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <limits>

class QPainter;
class Theme;

// A status message in which every span written "[key:<keys>]" is a hot key, drawn in semibold
// in line with the rest. Plain text throughout.
class MessageWithHotkeys
{
public:
    struct MessagePart
    {
        QString text;
        bool isHotkey = false;
        bool operator==(const MessagePart &) const = default;
    };

    // A piece of one line, placed with its top-left corner relative to the text's origin.
    struct Run
    {
        QString text;
        bool isHotkey = false;
        QPointF position;
        double width = 0;
        int line = 0;
    };

    // The message broken into lines no wider than the width it was laid out for.
    struct Layout
    {
        QList<Run> runs;
        // The widest line without its trailing spaces, and all lines high.
        QSizeF size;
        int lineCount = 0;
        // True when the lines ran out before the text did and the last one ends in "…".
        bool elided = false;
    };

    // Plain and key parts in order; no empty plain parts; an empty span ("[key:]") or an
    // unclosed "[key:" stays plain text.
    static QList<MessagePart> parts(const QString &message);

    static QFont plainFont(const Theme &theme);
    static QFont hotkeyFont(const Theme &theme);
    // The row's natural size: the parts side by side without spacing, one line high.
    static QSizeF naturalSize(const QString &message, const Theme &theme);
    // Breaks at word boundaries where the text is wider than maxWidth (a hot key stays whole
    // unless it alone is wider; a word wider than the line breaks anywhere).
    static Layout layout(const QString &message, const Theme &theme,
        double maxWidth = std::numeric_limits<double>::infinity(),
        int maxLines = std::numeric_limits<int>::max());
    // Draws the laid-out text with its top-left corner at origin.
    static void paint(QPainter &painter, const QPointF &origin, const Layout &layout,
        const Theme &theme, const QColor &color);
};
