/*
 * Lays a text out once and answers later measuring and drawing from that layout. get looks in a
 * shared cache and constructs a text on a miss; the constructor decides through keepable whether a
 * QTextLayout is built or Qt's own calls do the work each time. boundingRect and draw share bounds
 * for the placing, while line, advance and drawLine serve single-line labels. After construction
 * nothing in a text changes, so many holders can share one.
 */
#include "HaldenKit/Components/PreparedText.h"

#include <QCache>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QtMath>

namespace {

struct Key
{
    QString text;
    QFont font;
    // Holds -1 when the flags do not wrap, so requests at widths 120 and 300 then share one entry.
    int width;
    int flags;
    Qt::LayoutDirection direction;

    bool operator==(const Key &other) const
    {
        return width == other.width && flags == other.flags && direction == other.direction
            && text == other.text && font == other.font;
    }
};

// Mixes the same fields operator== compares; equal keys must hash alike or the cache would miss
// them.
size_t qHash(const Key &key, size_t seed = 0)
{
    return qHashMulti(seed, key.text, key.font, key.width, key.flags, int(key.direction));
}

// QCache deletes the object it owns on eviction. This wrapper takes the deletion, while the shared
// pointer inside keeps the text alive for callers still holding it.
struct Entry
{
    std::shared_ptr<const HUI::PreparedText> text;
};

// Enough for every row of a few keys' results, with their subtitles and badges.
constexpr int keptTexts = 256;

bool wraps(int flags)
{
    return flags & (Qt::TextWordWrap | Qt::TextWrapAnywhere);
}

// What the kept layout reproduces exactly: left or centred alignment, wrapping at words, and no
// flag that changes the string (mnemonics, tabs, length variants) or the line breaking.
bool keepable(const QString &text, int flags, Qt::LayoutDirection direction)
{
    const int unsupported = Qt::AlignRight | Qt::AlignJustify | Qt::AlignBaseline
        | Qt::TextSingleLine | Qt::TextExpandTabs | Qt::TextShowMnemonic | Qt::TextHideMnemonic
        | Qt::TextWrapAnywhere | Qt::TextDontClip | Qt::TextJustificationForced
        | Qt::TextForceRightToLeft | Qt::TextLongestVariant;
    return direction == Qt::LeftToRight && !(flags & unsupported) && !text.contains(QChar(0x9c));
}

// Characters a kept line would lay out otherwise than drawText on a baseline and a plain advance.
bool plainLine(const QString &text)
{
    // UCS-4 joins surrogate pairs, so right-to-left letters beyond the basic plane are recognised
    // too. Ordinary digits pass; Arabic digits (DirAN) do not.
    for (const char32_t c : text.toUcs4()) {
        if (c == '\t' || c == '\r' || c == '\n' || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator) {
            return false;
        }
        switch (QChar::direction(c)) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirAN:
        case QChar::DirRLE:
        case QChar::DirRLO:
        case QChar::DirRLI:
            return false;
        default:
            break;
        }
    }
    return true;
}

} // namespace

std::shared_ptr<const HUI::PreparedText> HUI::PreparedText::get(
    const QString &text, const QFont &font, int width, int flags, Qt::LayoutDirection direction)
{
    // Each insert has the default cost of 1, so the limit counts texts. There is no lock: callers
    // must stay on one thread.
    static QCache<Key, Entry> cache(keptTexts);
    const Key key {text, font, wraps(flags) ? width : -1, flags, direction};
    if (const Entry *found = cache.object(key)) {
        return found->text;
    }
    auto made = std::make_shared<const PreparedText>(text, font, width, flags, direction);
    cache.insert(key, new Entry {made});
    return made;
}

// The initialiser of plainLine reads kept, so kept must stay declared before it. The leading ::
// picks the function over the member of the same name.
HUI::PreparedText::PreparedText(const QString &text, const QFont &font, int lineWidth,
    int textFlags, Qt::LayoutDirection textDirection)
    : source(text)
    , typeface(font)
    , flags(textFlags)
    , direction(textDirection)
    , kept(keepable(text, textFlags, textDirection))
    , plainLine(kept && !wraps(textFlags) && ::plainLine(text))
{
    if (!kept) {
        return;
    }
    // drawText's reading of the string: a line feed breaks the line, a return or a tab is a space.
    QString shown = text;
    // QTextLayout breaks at a line separator, not at a line feed. source stays unchanged for the
    // calls that go to Qt.
    for (QChar &c : shown) {
        if (c == u'\r' || c == u'\t') {
            c = u' ';
        } else if (c == u'\n') {
            c = QChar::LineSeparator;
        }
    }
    const QFontMetricsF metrics(font);
    // An empty text gets no lines but still measures one font height, with zero width.
    if (shown.isEmpty()) {
        height = metrics.height();
        return;
    }
    layout.setText(shown);
    layout.setFont(font);
    QTextOption option;
    option.setTextDirection(direction);
    // Lines are laid out from the left even for centred text; draw shifts each one for the
    // rectangle it is given.
    option.setAlignment(Qt::AlignLeft);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    // Without wrapping the width is far beyond any usual text, so lines end just at separators. A
    // negative wrap width counts as 0.
    const qreal available = wraps(flags) ? qMax<qreal>(0, lineWidth) : 0x01000000;
    // Lines start on whole pixels, one leading apart.
    const qreal leading = metrics.leading();
    // Starting at minus one leading puts the first line at 0. With ascent 11.2, descent 3.1 and
    // leading 0.5, line one ends at 14.3, line two starts at ceil(14.8) = 15 and ends at 29.3.
    height = -leading;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(available);
        height = qCeil(height + leading);
        line.setPosition(QPointF(0, height));
        height += line.ascent() + line.descent();
        width = qMax(width, line.naturalTextWidth());
    }
    layout.endLayout();
}

int HUI::PreparedText::linesWithin(qreal rectHeight) const
{
    // Drawing stops after the first line that reaches the rectangle's bottom.
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        // With line bottoms at 14.3 and 29.3, a height of 20 gives 2: the line that crosses the
        // edge is still drawn, and clipped by draw. A layout with lines gives at least 1.
        if (line.y() + line.ascent() + line.descent() >= rectHeight) {
            return i + 1;
        }
    }
    return layout.lineCount();
}

QRectF HUI::PreparedText::bounds(const QRectF &rect, int lines) const
{
    qreal textWidth = 0;
    qreal textHeight = height;
    // A shortened text is measured by its drawn lines alone, which needs lines to be at least 1.
    // Otherwise the constructor's totals apply, also for an empty text.
    if (lines < layout.lineCount()) {
        const QTextLine last = layout.lineAt(lines - 1);
        textHeight = last.y() + last.ascent() + last.descent();
        for (int i = 0; i < lines; ++i) {
            textWidth = qMax(textWidth, layout.lineAt(i).naturalTextWidth());
        }
    } else {
        textWidth = width;
    }
    qreal x = 0;
    qreal y = 0;
    if (flags & Qt::AlignBottom) {
        y = rect.height() - textHeight;
    } else if (flags & Qt::AlignVCenter) {
        // This goes negative when the text is taller: height 20 with 29.3 of text gives -4.65, a
        // start above the rectangle.
        y = (rect.height() - textHeight) / 2;
    }
    if (flags & Qt::AlignHCenter) {
        x = (rect.width() - textWidth) / 2;
    }
    return QRectF(rect.x() + x, rect.y() + y, textWidth, textHeight);
}

QRect HUI::PreparedText::boundingRect(const QRect &rect) const
{
    if (!kept) {
        return QFontMetrics(typeface).boundingRect(rect, flags, source);
    }
    // Counts every line, even those draw would leave out, and rounds outwards to whole pixels.
    return bounds(rect, layout.lineCount()).toAlignedRect();
}

void HUI::PreparedText::draw(QPainter &painter, const QRect &rect) const
{
    if (!kept) {
        painter.setFont(typeface);
        painter.drawText(rect, flags, source);
        return;
    }
    if (layout.lineCount() == 0 || painter.pen().style() == Qt::NoPen) {
        return;
    }
    const QRectF area(rect);
    const int lines = linesWithin(area.height());
    const QRectF drawn = bounds(area, lines);
    // Saving the painter and clipping happen just when the text sticks out. IntersectClip keeps
    // the caller's own clip in force.
    const bool clips = !area.contains(drawn);
    if (clips) {
        painter.save();
        painter.setClipRect(area, Qt::IntersectClip);
    }
    for (int i = 0; i < lines; ++i) {
        const QTextLine line = layout.lineAt(i);
        const qreal x
            = flags & Qt::AlignHCenter ? (area.width() - line.horizontalAdvance()) / 2 : 0;
        // Each line is centred by its own advance: 60 in a width of 100 starts at 20. The line
        // adds its own y to the point, so the block's top is passed every time.
        line.draw(&painter, QPointF(area.x() + x, drawn.y()));
    }
    if (clips) {
        painter.restore();
    }
}

std::shared_ptr<const HUI::PreparedText> HUI::PreparedText::line(
    const QString &text, const QFont &font)
{
    return get(text, font, 0, Qt::AlignLeft | Qt::AlignTop);
}

qreal HUI::PreparedText::advance() const
{
    // An empty text has no layout line and so takes Qt's measurement.
    if (!plainLine || layout.lineCount() != 1) {
        return QFontMetricsF(typeface).horizontalAdvance(source);
    }
    return layout.lineAt(0).horizontalAdvance();
}

void HUI::PreparedText::drawLine(QPainter &painter, const QPointF &baseline) const
{
    // Underlines and a right-to-left painter keep drawText's own handling.
    if (!plainLine || layout.lineCount() != 1 || typeface.underline()
        || painter.layoutDirection() != Qt::LeftToRight) {
        painter.setFont(typeface);
        painter.drawText(baseline, source);
        return;
    }
    if (painter.pen().style() == Qt::NoPen) {
        return;
    }
    const QTextLine line = layout.lineAt(0);
    // QTextLine draws from its top, so the ascent is taken off: baseline 20 with ascent 11.2 gives
    // 8.8.
    line.draw(&painter, QPointF(baseline.x(), baseline.y() - line.ascent()));
}
