#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QSizeF>
#include <QString>

class QPainter;
class QPointF;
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

    // Plain and key parts in order; no empty plain parts; an empty span ("[key:]") or an
    // unclosed "[key:" stays plain text.
    static QList<MessagePart> parts(const QString &message);

    static QFont plainFont(const Theme &theme);
    static QFont hotkeyFont(const Theme &theme);
    // The row's natural size: the parts side by side without spacing, one line high.
    static QSizeF naturalSize(const QString &message, const Theme &theme);
    // Draws the row with its top-left corner at origin.
    static void paint(QPainter &painter, const QPointF &origin, const QString &message,
        const Theme &theme, const QColor &color);
};
