#include "HaldenKit/Components/Text.h"

#include "HaldenKit/Components/AccessibleRole.h"
#include "HaldenKit/Components/Icon.h"
#include "HaldenKit/Components/PreparedText.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QTextLayout>

#include <cmath>
#include <optional>
#include <unordered_map>

namespace HUI {

namespace {

const QString emojiFamily = QStringLiteral("Noto Color Emoji");

int lineHeight(const QFontMetricsF &metrics, int lines)
{
    return int(std::ceil(metrics.height() + (qMax(1, lines) - 1) * metrics.lineSpacing()));
}

// How texts broke into lines at a width, shared: a pane built again shows the same words in the
// same fonts and widths, and laying them out again was much of its cost. (Each line's shape is
// PreparedText's; this keeps only where wrapped and elided texts break.)
struct LinesKey
{
    QFont font;
    QString text;
    int lineLimit = 0;
    int width = 0;

    bool operator==(const LinesKey &) const = default;
};

size_t qHash(const LinesKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.font, key.text, key.lineLimit, key.width);
}

template<typename Make>
QStringList sharedLines(const LinesKey &key, Make make)
{
    static QHash<LinesKey, QStringList> entries;
    if (const auto found = entries.constFind(key); found != entries.constEnd()) {
        return *found;
    }
    // A bound, not an eviction policy: the settings and editors use a few hundred texts.
    if (entries.size() >= 4096) {
        entries.clear();
    }
    return *entries.insert(key, make());
}

double advance(const QFont &font, const QString &line)
{
    return PreparedText::line(line, font)->advance();
}

// The advance of the widest hard line (of the one line, when the text does not wrap).
double widestLine(const QFont &font, const QString &shown, bool wraps)
{
    if (!wraps) {
        QString single = shown;
        single.replace(QLatin1Char('\n'), QLatin1Char(' '));
        return advance(font, single);
    }
    double widest = 0;
    for (const QString &line : shown.split(QLatin1Char('\n'))) {
        widest = qMax(widest, advance(font, line));
    }
    return widest;
}

// Where a paragraph broke when it was last laid out, and the narrowest width that keeps those
// breaks. Narrower than the width it was laid out at, every line that fits with the most its
// letters reach past their advance lays out the same: the greedy breaking takes the same words
// (or letters) and stops where a wider line stopped already. A window narrowed a point at a
// time then wraps its paragraphs again only when a line no longer fits, rather than shaping
// them at every width. Only for letters shaped one by one (Latin), whose reach is each letter's.
struct KeptBreaks
{
    int width = 0;
    double narrowest = 0;
    QStringList lines;
};

QHash<LinesKey, KeptBreaks> &keptBreaks()
{
    static QHash<LinesKey, KeptBreaks> kept;
    // A bound, as for the shared lines.
    if (kept.size() >= 1024) {
        kept.clear();
    }
    return kept;
}

// The most any letter of text draws past its advance, or nothing for text that is not simple
// enough for the kept breaks.
std::optional<double> furthestReach(const QFontMetricsF &metrics, const QString &text)
{
    double reach = 0;
    for (const QChar c : text) {
        if (c.unicode() >= 0x250 || c.isSurrogate()) {
            return std::nullopt;
        }
        reach = qMax(reach, -metrics.rightBearing(c));
    }
    return reach;
}

// No character that a layout would break or reorder otherwise than at the hard line breaks.
bool breaksOnlyAtLineFeeds(const QString &text)
{
    for (const char32_t c : text.toUcs4()) {
        if (c == '\t' || c == '\r' || c == 0x9c || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator) {
            return false;
        }
    }
    return true;
}

} // namespace

TypographyToken tokenForSize(const Theme &theme, TextSize size)
{
    const TypographyTokens &t = theme.typography();
    switch (size) {
    case TextSize::display:
        return t.display();
    case TextSize::titleLarge:
        return t.titleLarge();
    case TextSize::titleMedium:
        return t.titleMedium();
    case TextSize::titleSmall:
        return t.titleSmall();
    case TextSize::subtitle:
        return t.subtitle();
    case TextSize::bodyLarge:
    case TextSize::large:
        return t.bodyLarge();
    case TextSize::bodyMedium:
    case TextSize::medium:
        return t.bodyMedium();
    case TextSize::bodySmall:
    case TextSize::small:
        return t.bodySmall();
    case TextSize::caption:
        return t.caption();
    case TextSize::codeBlock:
        return t.codeBlock();
    }
    return t.bodyMedium();
}

Color colorForVariant(const Theme &theme, TextVariant variant)
{
    const FgColorTokens &fg = theme.fgColor;
    switch (variant) {
    case TextVariant::default_:
        return fg.default_;
    case TextVariant::muted:
        return fg.muted;
    case TextVariant::emphasis:
        return fg.onEmphasis;
    case TextVariant::accent:
        return fg.accent;
    case TextVariant::success:
        return fg.success;
    case TextVariant::danger:
        return fg.danger;
    case TextVariant::warning:
        return fg.attention;
    }
    return fg.default_;
}

QFont uiFont(double pixelSize, FontWeight weight, FontDesign design)
{
    // One font per style, shared: its copies find the engines the first use loaded, where a font
    // made afresh looks them up in the font database again (most of what measuring a label cost).
    struct Key
    {
        double pixelSize;
        FontWeight weight;
        FontDesign design;

        bool operator==(const Key &) const = default;
    };
    struct KeyHash
    {
        size_t operator()(const Key &key) const
        {
            return qHashMulti(0, key.pixelSize, int(key.weight), int(key.design));
        }
    };
    static std::unordered_map<Key, QFont, KeyHash> fonts;
    const Key key {pixelSize, weight, design};
    if (const auto found = fonts.find(key); found != fonts.end()) {
        return found->second;
    }
    QFont font = TypographyToken {pixelSize, weight, design}.font();
    font.setFamilies({font.family(), emojiFamily});
    return fonts.emplace(key, font).first->second;
}

void applyInheritedTextStyle(QWidget *widget, const InheritedTextStyle &style)
{
    if (auto *text = qobject_cast<Text *>(widget)) {
        text->setInherited(style);
        return;
    }
    if (auto *icon = qobject_cast<Icon *>(widget)) {
        icon->setInheritedColor(style.color);
        return;
    }
    if (style.font) {
        QFont font = *style.font;
        if (style.weight) {
            font.setWeight(qtFontWeight(*style.weight));
        }
        font.setUnderline(style.underline.value_or(false));
        widget->setFont(font);
    }
    if (style.color) {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::WindowText, style.color->toQColor());
        widget->setPalette(palette);
    }
}

Text::Text(const QString &text, QWidget *parent) : QWidget(parent), ThemeClient(this), content(text)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // Painted words: a screen reader reads them as a label, named by the text.
    setAccessibleRole(this, QAccessible::StaticText);
    configurationChanged();
}

Text &Text::font(std::optional<QFont> font)
{
    explicitFont = std::move(font);
    configurationChanged();
    return *this;
}

Text &Text::foregroundColor(std::optional<Color> color)
{
    explicitColor = color;
    update();
    return *this;
}

Text &Text::multilineTextAlignment(TextAlignment alignment)
{
    textAlignment = alignment;
    update();
    return *this;
}

Text &Text::lineLimit(std::optional<int> lines)
{
    if (lines) {
        limitKind = LimitKind::limited;
        limitLines = *lines;
    } else {
        limitKind = LimitKind::unlimited;
    }
    configurationChanged();
    return *this;
}

Text &Text::size(TextSize size)
{
    textSize = size;
    configurationChanged();
    return *this;
}

Text &Text::variant(TextVariant variant)
{
    textVariant = variant;
    update();
    return *this;
}

Text &Text::weight(FontWeight weight)
{
    textWeight = weight;
    configurationChanged();
    return *this;
}

Text &Text::multiline()
{
    return lineLimit(std::nullopt);
}

Text &Text::underline(bool on)
{
    explicitUnderline = on;
    update();
    return *this;
}

Text &Text::uppercase(bool on)
{
    explicitUppercase = on;
    configurationChanged();
    return *this;
}

void Text::setInherited(const InheritedTextStyle &style)
{
    if (style == inheritedStyle) {
        return;
    }
    inheritedStyle = style;
    configurationChanged();
}

bool Text::resolvedUnderline() const
{
    return explicitUnderline.value_or(inheritedStyle.underline.value_or(false));
}

QString Text::shownText() const
{
    return explicitUppercase.value_or(inheritedStyle.uppercase) ? content.toUpper() : content;
}

void Text::setText(const QString &text)
{
    if (text == content) {
        return;
    }
    content = text;
    configurationChanged();
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

QFont Text::resolvedFont() const
{
    if (textSize) {
        const TypographyToken token = tokenForSize(theme(), *textSize);
        return uiFont(token.size, textWeight.value_or(token.weight), token.design);
    }
    if (madeFont) {
        return *madeFont;
    }
    if (explicitFont) {
        QFont font = *explicitFont;
        if (textWeight) {
            font.setWeight(qtFontWeight(*textWeight));
        }
        QStringList families = font.families();
        if (families.isEmpty()) {
            families << font.family();
        }
        if (!families.contains(emojiFamily)) {
            families << emojiFamily;
        }
        font.setFamilies(families);
        return *(madeFont = font);
    }
    if (inheritedStyle.font) {
        QFont font = *inheritedStyle.font;
        if (const auto weight = textWeight ? textWeight : inheritedStyle.weight) {
            font.setWeight(qtFontWeight(*weight));
        }
        return *(madeFont = font);
    }
    return uiFont(defaultTextPixelSize,
        textWeight.value_or(inheritedStyle.weight.value_or(FontWeight::regular)));
}

Color Text::resolvedColor() const
{
    if (textVariant) {
        return colorForVariant(theme(), *textVariant);
    }
    if (explicitColor) {
        return *explicitColor;
    }
    if (inheritedStyle.color) {
        return *inheritedStyle.color;
    }
    return defaultTextColor();
}

std::optional<int> Text::resolvedLineLimit() const
{
    switch (limitKind) {
    case LimitKind::default_:
        return 1;
    case LimitKind::limited:
        if (limitLines > 0) {
            return limitLines;
        }
        return std::nullopt;
    case LimitKind::unlimited:
        return std::nullopt;
    }
    return 1;
}

bool Text::wraps() const
{
    const std::optional<int> limit = resolvedLineLimit();
    return !limit || *limit > 1;
}

QStringList Text::layoutLines(int width) const
{
    const QFont font = resolvedFont();
    const QString shown = shownText();
    if (!wraps()) {
        QString single = shown;
        single.replace(QLatin1Char('\n'), QLatin1Char(' '));
        // What fits is shown whole, as eliding would leave it.
        if (advance(font, single) <= width) {
            return {single};
        }
        return sharedLines({font, single, 1, width}, [&] {
            return QStringList {
                QFontMetricsF(font).elidedText(single, Qt::ElideRight, qMax(0, width))};
        });
    }
    const std::optional<int> limit = resolvedLineLimit();
    if (breaksOnlyAtLineFeeds(shown) && widestLine(font, shown, true) <= width) {
        // Every hard line fits, so a layout would break at the hard breaks only.
        const QStringList hard = shown.split(QLatin1Char('\n'));
        if (!limit || hard.size() <= *limit) {
            return hard;
        }
    }
    return sharedLines({font, shown, limit.value_or(0), width}, [&] {
        const LinesKey paragraph {font, shown, limit.value_or(0), 0};
        QHash<LinesKey, KeptBreaks> &breaks = keptBreaks();
        if (const auto kept = breaks.constFind(paragraph);
            kept != breaks.constEnd() && width <= kept->width && width >= kept->narrowest) {
            return kept->lines;
        }
        const QFontMetricsF metrics(font);
        QString text = shown;
        text.replace(QLatin1Char('\n'), QChar::LineSeparator);
        QTextLayout layout(text, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        QList<QPair<int, int>> ranges;
        double widest = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(qMax(1, width));
            ranges.append({line.textStart(), line.textLength()});
            widest = qMax(widest, double(line.naturalTextWidth()));
        }
        layout.endLayout();
        QStringList lines;
        for (int i = 0; i < ranges.size(); ++i) {
            if (limit && i == *limit - 1 && ranges.size() > *limit) {
                QString rest = text.mid(ranges[i].first);
                rest.replace(QChar::LineSeparator, QLatin1Char(' '));
                lines << metrics.elidedText(rest, Qt::ElideRight, qMax(0, width));
                break;
            }
            QString piece = text.mid(ranges[i].first, ranges[i].second);
            piece.remove(QChar::LineSeparator);
            lines << piece;
        }
        if (lines.isEmpty()) {
            lines << QString();
        }
        // An elided last line changes with every width.
        if (!limit || ranges.size() <= *limit) {
            if (const std::optional<double> reach = furthestReach(metrics, text)) {
                breaks.insert(paragraph, {width, widest + *reach, lines});
            }
        }
        return lines;
    });
}

int Text::lineCount(int width) const
{
    return int(layoutLines(width).size());
}

QSize Text::sizeHint() const
{
    const QFont font = resolvedFont();
    const int width = int(std::ceil(widestLine(font, shownText(), wraps())));
    // Wrapping text at its widest hard line: one line per hard line.
    return {width, wraps() ? heightForWidth(width) : lineHeight(QFontMetricsF(font), 1)};
}

QSize Text::minimumSizeHint() const
{
    const QFont font = resolvedFont();
    const int ellipsis = int(std::ceil(advance(font, QStringLiteral("…"))));
    return {qMin(ellipsis, sizeHint().width()), lineHeight(QFontMetricsF(font), 1)};
}

bool Text::hasHeightForWidth() const
{
    return wraps();
}

int Text::heightForWidth(int width) const
{
    const QFontMetricsF metrics(resolvedFont());
    if (!wraps()) {
        return lineHeight(metrics, 1);
    }
    return lineHeight(metrics, lineCount(width));
}

void Text::paintEvent(QPaintEvent *)
{
    const Color color = resolvedColor();
    if (content.isEmpty() || color.isClear()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font = resolvedFont();
    font.setUnderline(resolvedUnderline());
    painter.setFont(font);
    painter.setPen(color.toQColor());
    const QFontMetricsF metrics(font);
    const QStringList lines = layoutLines(width());
    const double blockHeight = metrics.height() + (lines.size() - 1) * metrics.lineSpacing();
    double y = qMax(0.0, (height() - blockHeight) / 2) + metrics.ascent();
    for (const QString &line : lines) {
        const auto prepared = PreparedText::line(line, font);
        double x = 0;
        if (textAlignment == TextAlignment::center) {
            x = (width() - prepared->advance()) / 2;
        } else if (textAlignment == TextAlignment::trailing) {
            x = width() - prepared->advance();
        }
        prepared->drawLine(painter, QPointF(qMax(0.0, x), y));
        y += metrics.lineSpacing();
    }
}

void Text::themeChanged()
{
    configurationChanged();
}

void Text::configurationChanged()
{
    madeFont.reset();
    QSizePolicy policy(
        QSizePolicy::Preferred, wraps() ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    policy.setHeightForWidth(wraps());
    setSizePolicy(policy);
    updateGeometry();
    update();
}

} // namespace HUI
