/*
 * Draws a key string as a row of chips. chordTexts splits the string into chords, sorts and names
 * the keys of each and joins them; chipRects measures those texts, and both sizeHint and
 * paintEvent build on chipRects, so layout and drawing agree. Texts and rectangles are not cached
 * but worked out again from the string, the settings and the theme on each call, so a setter only
 * has to ask for a new layout or repaint. The name lookups match lower-case keys, which sortedKeys
 * provides.
 */
#include "HaldenKit/Components/KeybindingHint.h"

#include "HaldenKit/Components/Surface.h"
#include "HaldenKit/Components/Text.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace HUI {

namespace {

// The platform's word capitalisation: the first letter of each word upper-cased, the rest lower.
QString capitalised(const QString &key)
{
    // Only white space starts a new word, so "num-lock" becomes "Num-lock".
    QString result = key.toLower();
    bool wordStart = true;
    for (QChar &c : result) {
        if (c.isSpace()) {
            wordStart = true;
        } else if (wordStart) {
            c = c.toUpper();
            wordStart = false;
        }
    }
    return result;
}

// Matches the whole lower-case key; anything else gives an empty string, which keyDisplayName
// takes to mean "not a modifier". keySortPriority compares the words returned here, so a changed
// word must be changed there too.
QString modifierName(const QString &key)
{
    static const QHash<QString, QString> names {
        {QStringLiteral("cmd"), QStringLiteral("Ctrl")},
        {QStringLiteral("command"), QStringLiteral("Ctrl")},
        {QStringLiteral("mod"), QStringLiteral("Ctrl")},
        {QStringLiteral("meta"), QStringLiteral("Ctrl")},
        {QStringLiteral("control"), QStringLiteral("Super")},
        {QStringLiteral("ctrl"), QStringLiteral("Super")},
        {QStringLiteral("alt"), QStringLiteral("Alt")},
        {QStringLiteral("option"), QStringLiteral("Alt")},
        {QStringLiteral("opt"), QStringLiteral("Alt")},
        {QStringLiteral("shift"), QStringLiteral("Shift")},
    };
    return names.value(key);
}

} // namespace

KeybindingHint::KeybindingHint(const QString &keys, QWidget *parent)
    : QWidget(parent), ThemeClient(this), keyString(keys)
{
    // The gaps between chips are not painted and show what lies behind; the fixed policy keeps
    // layouts from stretching the widget past its chips.
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The format changes names and separators and with them the chip widths, so the layout must be
// told as well as the painting.
KeybindingHint &KeybindingHint::format(KeybindingHintFormat format)
{
    formatCase = format;
    updateGeometry();
    update();
    return *this;
}

// Only colours depend on the variant, so a repaint is enough.
KeybindingHint &KeybindingHint::variant(KeybindingHintVariant variant)
{
    variantCase = variant;
    update();
    return *this;
}

KeybindingHint &KeybindingHint::size(KeybindingHintSize size)
{
    sizeCase = size;
    updateGeometry();
    update();
    return *this;
}

void KeybindingHint::setKeys(const QString &keys)
{
    keyString = keys;
    updateGeometry();
    update();
}

QStringList KeybindingHint::chords(const QString &keys)
{
    return keys.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Ranks by the displayed word, so aliases such as "cmd" and "mod" share rank 1. Ordinary keys all
// share 1000, which leaves their order to the stable sort.
int KeybindingHint::keySortPriority(const QString &key)
{
    const QString name = modifierName(key);
    if (name == QLatin1String("Ctrl")) {
        return 1;
    }
    if (name == QLatin1String("Alt")) {
        return 2;
    }
    if (name == QLatin1String("Shift")) {
        return 3;
    }
    if (name == QLatin1String("Super")) {
        return 4;
    }
    if (key == QLatin1String("function")) {
        return 5;
    }
    return 1000;
}

// The sort must be stable to keep ordinary keys as written: "k+shift+j+mod" has ranks 1000, 3,
// 1000, 1 and becomes mod, shift, k, j. As "+" is the separator, the plus key has to be written
// "plus".
QStringList KeybindingHint::sortedKeys(const QString &chord)
{
    QStringList keys = chord.split(QLatin1Char('+'), Qt::SkipEmptyParts);
    for (QString &key : keys) {
        key = key.toLower();
    }
    std::stable_sort(keys.begin(), keys.end(),
        [](const QString &a, const QString &b) { return keySortPriority(a) < keySortPriority(b); });
    return keys;
}

// Modifiers are named first and alike in both formats. A key missing from the chosen table is
// simply capitalised, so the full table lists just the names that this would get wrong: "escape"
// is "Esc" condensed and "Escape" in full, while "pageup" needs its row to become "Page Up".
QString KeybindingHint::keyDisplayName(const QString &key, KeybindingHintFormat format)
{
    const QString modifier = modifierName(key);
    if (!modifier.isEmpty()) {
        return modifier;
    }
    static const QHash<QString, QString> condensed {
        {QStringLiteral("pageup"), QStringLiteral("PgUp")},
        {QStringLiteral("pagedown"), QStringLiteral("PgDn")},
        {QStringLiteral("arrowup"), QStringLiteral("↑")},
        {QStringLiteral("arrowdown"), QStringLiteral("↓")},
        {QStringLiteral("arrowleft"), QStringLiteral("←")},
        {QStringLiteral("arrowright"), QStringLiteral("→")},
        {QStringLiteral("plus"), QStringLiteral("+")},
        {QStringLiteral("backspace"), QStringLiteral("Backspace")},
        {QStringLiteral("delete"), QStringLiteral("Del")},
        {QStringLiteral("space"), QStringLiteral("Space")},
        {QStringLiteral("tab"), QStringLiteral("Tab")},
        {QStringLiteral("enter"), QStringLiteral("Enter")},
        {QStringLiteral("return"), QStringLiteral("Enter")},
        {QStringLiteral("escape"), QStringLiteral("Esc")},
        {QStringLiteral("function"), QStringLiteral("Fn")},
        {QStringLiteral("capslock"), QStringLiteral("CapsLock")},
        {QStringLiteral("insert"), QStringLiteral("Ins")},
        {QStringLiteral("printscreen"), QStringLiteral("PrtScn")},
    };
    static const QHash<QString, QString> full {
        {QStringLiteral("pageup"), QStringLiteral("Page Up")},
        {QStringLiteral("pagedown"), QStringLiteral("Page Down")},
        {QStringLiteral("arrowup"), QStringLiteral("Up Arrow")},
        {QStringLiteral("arrowdown"), QStringLiteral("Down Arrow")},
        {QStringLiteral("arrowleft"), QStringLiteral("Left Arrow")},
        {QStringLiteral("arrowright"), QStringLiteral("Right Arrow")},
        {QStringLiteral("capslock"), QStringLiteral("Caps Lock")},
        {QStringLiteral("printscreen"), QStringLiteral("Print Screen")},
    };
    const auto &table = format == KeybindingHintFormat::condensed ? condensed : full;
    const auto found = table.constFind(key);
    return found != table.constEnd() ? *found : capitalised(key);
}

// Gives exactly one text per chord, even an empty one for a chord made only of "+", so indexes
// match those of chipRects. "mod+k mod+c" condensed gives "Ctrl+K" and "Ctrl+C".
QStringList KeybindingHint::chordTexts(const QString &keys, KeybindingHintFormat format)
{
    const QString separator
        = format == KeybindingHintFormat::condensed ? QStringLiteral("+") : QStringLiteral(" + ");
    QStringList texts;
    for (const QString &chord : chords(keys)) {
        QStringList names;
        for (const QString &key : sortedKeys(chord)) {
            names << keyDisplayName(key, format);
        }
        texts << names.join(separator);
    }
    return texts;
}

// Used for measuring and for painting alike; a different font in either place would make the text
// miss its chip.
QFont KeybindingHint::keyFont() const
{
    const TypographyToken token = sizeCase == KeybindingHintSize::small
        ? theme().typography().caption()
        : theme().typography().bodySmall();
    return uiFont(token.size, token.weight, token.design);
}

double KeybindingHint::horizontalPadding() const
{
    return sizeCase == KeybindingHintSize::small ? theme().spacing().xxsmall
                                                 : theme().spacing().xsmall;
}

// The small size uses a fixed 2, so the theme's spacing does not change its chip height apart from
// the font.
double KeybindingHint::verticalPadding() const
{
    return sizeCase == KeybindingHintSize::small ? 2.0 : theme().spacing().xxsmall;
}

// onEmphasis reads the danger tokens. Each variant takes the rest colours, as the hint tracks no
// hover or press.
KeybindingHint::Colors KeybindingHint::colors() const
{
    const ButtonKeybindingHintTokens &hint = theme().components.buttonKeybindingHint;
    switch (variantCase) {
    case KeybindingHintVariant::normal:
        return {
            hint.default_.fgColor.rest, hint.default_.bgColor.rest, hint.default_.borderColor.rest};
    case KeybindingHintVariant::onEmphasis:
        return {hint.danger.fgColor.rest, hint.danger.bgColor.rest, hint.danger.borderColor.rest};
    case KeybindingHintVariant::onPrimary:
        return {
            hint.primary.fgColor.rest, hint.primary.bgColor.rest, hint.primary.borderColor.rest};
    case KeybindingHintVariant::onInvisible:
        return {hint.invisible.fgColor.rest, hint.invisible.bgColor.rest,
            hint.invisible.borderColor.rest};
    }
    // Reached only if variantCase holds a value outside the enumeration; it then looks like
    // normal.
    return {hint.default_.fgColor.rest, hint.default_.bgColor.rest, hint.default_.borderColor.rest};
}

QList<QRectF> KeybindingHint::chipRects() const
{
    const QFontMetricsF metrics(keyFont());
    const double chipHeight = std::ceil(metrics.height()) + 2 * verticalPadding();
    // Between two chips stands an empty text with the stack spacing on either side.
    const double gap = 2 * theme().spacing().xsmall;
    QList<QRectF> rects;
    double x = 0;
    for (const QString &text : chordTexts()) {
        // Text widths are rounded up before the padding is added, so a chip is not narrower than
        // its text. At normal size with an xsmall of 8, a text 30.2 wide gives 31 + 16 = 47, and
        // the next chip starts at 47 + 16 = 63.
        const double w = std::ceil(metrics.horizontalAdvance(text)) + 2 * horizontalPadding();
        rects << QRectF(x, 0, w, chipHeight);
        x += w + gap;
    }
    return rects;
}

QSize KeybindingHint::sizeHint() const
{
    const QList<QRectF> rects = chipRects();
    // Without chords there is no first or last rectangle to read. Otherwise the last right edge is
    // the width, which leaves out the gap added after the last chip.
    if (rects.isEmpty()) {
        return {0, 0};
    }
    return {int(std::ceil(rects.last().right())), int(std::ceil(rects.first().height()))};
}

void KeybindingHint::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const Colors c = colors();
    const Surface surface {c.background, c.border, theme().size().borderWidth.thin,
        theme().size().borderRadius.medium};
    const QFont font = keyFont();
    painter.setFont(font);
    const QStringList texts = chordTexts();
    const QList<QRectF> rects = chipRects();
    // Centres the row when the widget is taller than its hint: height 30 with a hint of 20 moves
    // the chips down by 5. Horizontally they start at the left edge.
    const double top = (height() - sizeHint().height()) / 2.0;
    for (int i = 0; i < rects.size(); ++i) {
        const QRectF chip = rects[i].translated(0, top);
        surface.paint(painter, chip);
        painter.setPen(c.foreground.toQColor());
        // texts and rects both come from chordTexts(), so they have the same length and i is valid
        // in both.
        painter.drawText(chip, Qt::AlignCenter, texts[i]);
    }
}

// Font, padding and gap come from the theme, so the size hint can change with it.
void KeybindingHint::themeChanged()
{
    updateGeometry();
}

} // namespace HUI
