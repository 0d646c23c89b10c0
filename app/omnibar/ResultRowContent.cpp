#include "app/omnibar/ResultRowContent.h"

#include "HaldenKit/Components/IconGlyphs.h"
#include "HaldenKit/Components/PreparedText.h"

#include <QAccessible>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QHash>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>

namespace {

constexpr int textFlags = Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop;

// Icons are drawn at one size; rendering a theme icon each keystroke would cost the frame.
QPixmap cachedPixmap(const QIcon &icon, int side, qreal ratio)
{
    static QHash<QString, QPixmap> cache;
    const QString key = QStringLiteral("%1/%2/%3").arg(icon.cacheKey()).arg(side).arg(ratio);
    auto it = cache.constFind(key);
    if (it != cache.constEnd()) {
        return *it;
    }
    if (cache.size() > 512) {
        cache.clear();
    }
    QPixmap pixmap = icon.pixmap(QSize(side, side), ratio);
    cache.insert(key, pixmap);
    return pixmap;
}

const QString colourEmojiFamily = QStringLiteral("Noto Color Emoji");

// Whether every glyph the text shows comes from the colour emoji font: such glyphs are pictures,
// the same on any background, while letters are blended with what lies under them. Glyphs that
// draw nothing (an emoji's variation selector, found in another font) do not count.
bool drawnInColour(const QString &text, const QFont &font)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    bool anyColour = false;
    for (const QGlyphRun &run : runs) {
        const QRawFont raw = run.rawFont();
        if (raw.familyName() == colourEmojiFamily) {
            anyColour = true;
            continue;
        }
        const QList<quint32> glyphs = run.glyphIndexes();
        if (!std::all_of(glyphs.begin(), glyphs.end(),
                [&](quint32 glyph) { return raw.boundingRect(glyph).isEmpty(); })) {
            return false;
        }
    }
    return anyColour;
}

// The first paint of a colour emoji decodes its picture from the bitmap font (a millisecond or
// more on a loaded machine, several when the font is opened for it), and Qt may drop it again;
// kept as a pixmap per emoji, font and scale, and made ahead of the first key, a row pays a blit.
// A null pixmap: the text is not all colour glyphs and is drawn as text.
QPixmap cachedEmoji(const QString &emoji, const QFont &font, int side, qreal ratio)
{
    static QHash<QString, QPixmap> cache;
    const QString key = QStringLiteral("%1/%2/%3/%4").arg(emoji, font.key()).arg(side).arg(ratio);
    auto it = cache.constFind(key);
    if (it != cache.constEnd()) {
        return *it;
    }
    if (cache.size() > 256) {
        cache.clear();
    }
    QPixmap pixmap;
    if (drawnInColour(emoji, font)) {
        // A margin of half the square each way: a glyph reaching past the square is not cut.
        pixmap = QPixmap(QSize(2 * side, 2 * side) * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        HUI::PreparedText::get(emoji, font, -1, Qt::AlignCenter)
            ->draw(painter, QRect(side / 2, side / 2, side, side));
    }
    cache.insert(key, pixmap);
    return pixmap;
}

QFont emojiFont(const Theme &theme)
{
    QFont font = theme.typography().titleLarge().font();
    font.setFamilies({colourEmojiFamily, font.family()});
    return font;
}

// A badge is one of a few words: its width is measured once per font.
int badgeTextWidth(const QString &badge, const QFont &font)
{
    static QHash<QPair<QString, QFont>, int> widths;
    const QPair<QString, QFont> key(badge, font);
    auto it = widths.constFind(key);
    if (it == widths.constEnd()) {
        if (widths.size() > 64) {
            widths.clear();
        }
        it = widths.insert(key, QFontMetrics(font).horizontalAdvance(badge));
    }
    return *it;
}

} // namespace

void ResultRowContent::prepareEmoji(const QString &emoji, const Theme &theme, qreal ratio)
{
    cachedEmoji(emoji, emojiFont(theme), qRound(theme.size().control.large.size), ratio);
}

ResultRowContent::ResultRowContent(QWidget *parent) : QWidget(parent), ThemeClient(this)
{
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(QString());
}

namespace {

bool looksAlike(const OmnibarResult &a, const OmnibarResult &b)
{
    const auto iconKey = [](const OmnibarResult &r) { return r.icon ? r.icon->cacheKey() : 0; };
    return a.title == b.title && a.subtitle == b.subtitle && a.badge == b.badge
        && a.emoji == b.emoji && a.systemIcon == b.systemIcon
        && a.icon.has_value() == b.icon.has_value() && iconKey(a) == iconKey(b);
}

} // namespace

void ResultRowContent::setResult(const OmnibarResult &result, bool isSelected)
{
    // Most keys keep most rows: one that shows the same thing is neither measured nor painted
    // again, so the frame holds only the rows that changed.
    if (looksAlike(row, result) && !hovering) {
        row = result;
        setSelected(isSelected);
        return;
    }
    row = result;
    selected = isSelected;
    // A new row starts without the pointer over it, wherever the pointer is.
    hovering = false;
    measuredWidth = -1;
    refreshAccessibility();
    updateGeometry();
    update();
}

void ResultRowContent::setSelected(bool isSelected)
{
    if (selected == isSelected) {
        return;
    }
    selected = isSelected;
    refreshAccessibility();
    update();
    if (selected && QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
    }
}

void ResultRowContent::refreshAccessibility()
{
    setAccessibleName(row.title);
    QStringList description;
    if (row.subtitle) {
        description << *row.subtitle;
    }
    if (row.badge) {
        description << *row.badge;
    }
    setAccessibleDescription(description.join(QStringLiteral(", ")));
}

void ResultRowContent::themeChanged()
{
    measuredWidth = -1;
    updateGeometry();
}

ResultRowContent::Metrics ResultRowContent::measure(int width) const
{
    if (width == measuredWidth) {
        return measured;
    }
    const Theme &t = theme();
    const auto &spacing = t.spacing();
    const int picture = qRound(t.size().control.large.size);
    Metrics m;
    const QFont caption = t.typography().caption().font();
    if (row.badge) {
        m.badge = HUI::PreparedText::get(*row.badge, caption, -1, Qt::AlignCenter);
        m.badgeWidth = badgeTextWidth(*row.badge, caption) + 2 * int(spacing.xsmall);
    }
    m.textWidth = width - 2 * int(spacing.large) - picture - int(spacing.small)
        - (row.badge ? int(spacing.small) + m.badgeWidth : 0);
    m.textWidth = std::max(m.textWidth, 1);
    const QRect column(0, 0, m.textWidth, 1 << 20);
    m.title = HUI::PreparedText::get(
        row.title, t.typography().bodyLarge().font(), m.textWidth, textFlags);
    m.titleHeight = m.title->boundingRect(column).height();
    int content = m.titleHeight;
    if (row.subtitle) {
        m.subtitle = HUI::PreparedText::get(*row.subtitle, caption, m.textWidth, textFlags);
        m.subtitleHeight = m.subtitle->boundingRect(column).height();
        content += int(spacing.xxsmall) + m.subtitleHeight;
    }
    m.height = std::max(picture, content) + 2 * int(spacing.xsmall);
    measuredWidth = width;
    measured = m;
    return m;
}

int ResultRowContent::heightForWidth(int width) const
{
    return measure(width).height;
}

QSize ResultRowContent::sizeHint() const
{
    const int width = qRound(theme().size().overlay.width.large);
    return {width, heightForWidth(width)};
}

void ResultRowContent::paintEvent(QPaintEvent *)
{
    const Theme &t = theme();
    const auto &spacing = t.spacing();
    const Metrics m = measure(width());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (selected || hovering) {
        QColor fill = t.selection.bgColor.toQColor();
        if (!selected) {
            fill.setAlphaF(fill.alphaF() * 0.5);
        }
        const QRegion area = highlightArea ? highlightArea(this) & rect() : QRegion(rect());
        for (const QRect &part : area) {
            painter.fillRect(part, fill);
        }
    }
    const int side = qRound(t.size().control.large.size);
    const QRect picture(int(spacing.large), (height() - side) / 2, side, side);
    if (row.emoji && !row.emoji->isEmpty()) {
        const QFont font = emojiFont(t);
        // The scale of what is painted on, which is not the widget's own when it is rendered
        // into an image.
        const QPaintDevice *target
            = painter.paintEngine() ? painter.paintEngine()->paintDevice() : nullptr;
        const qreal ratio = target ? target->devicePixelRatioF() : devicePixelRatioF();
        const QPixmap drawn = cachedEmoji(*row.emoji, font, side, ratio);
        if (!drawn.isNull()) {
            painter.drawPixmap(picture.topLeft() - QPoint(side / 2, side / 2), drawn);
        } else {
            painter.setPen(t.fgColor.default_.toQColor());
            HUI::PreparedText::get(*row.emoji, font, -1, Qt::AlignCenter)->draw(painter, picture);
        }
    } else if (row.icon && !row.icon->isNull()) {
        painter.drawPixmap(picture, cachedPixmap(*row.icon, side, devicePixelRatioF()));
    } else {
        const QFont symbols = HUI::IconGlyphs::font(t.typography().titleMedium().size);
        const QString glyph
            = HUI::IconGlyphs::glyph(row.systemIcon.value_or(QStringLiteral("app")));
        painter.setPen(t.fgColor.default_.toQColor());
        HUI::PreparedText::get(glyph, symbols, -1, Qt::AlignCenter)->draw(painter, picture);
    }

    const int textLeft = picture.right() + 1 + int(spacing.small);
    int contentHeight
        = m.titleHeight + (row.subtitle ? int(spacing.xxsmall) + m.subtitleHeight : 0);
    int y = (height() - contentHeight) / 2;
    painter.setPen(t.fgColor.default_.toQColor());
    m.title->draw(painter, QRect(textLeft, y, m.textWidth, m.titleHeight));
    if (m.subtitle) {
        y += m.titleHeight + int(spacing.xxsmall);
        painter.setPen(t.fgColor.muted.toQColor());
        m.subtitle->draw(painter, QRect(textLeft, y, m.textWidth, m.subtitleHeight));
    }
    if (m.badge) {
        painter.setPen(t.fgColor.muted.toQColor());
        m.badge->draw(
            painter, QRect(width() - int(spacing.large) - m.badgeWidth, 0, m.badgeWidth, height()));
    }
}

void ResultRowContent::enterEvent(QEnterEvent *event)
{
    hovering = true;
    update();
    QWidget::enterEvent(event);
}

void ResultRowContent::leaveEvent(QEvent *event)
{
    hovering = false;
    update();
    QWidget::leaveEvent(event);
}

void ResultRowContent::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())
        && onClick) {
        onClick(this);
        return;
    }
    QWidget::mouseReleaseEvent(event);
}
