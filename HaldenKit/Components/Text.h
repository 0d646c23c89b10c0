#pragma once

#include "HaldenKit/Theme/ThemeClient.h"
#include "HaldenKit/Theme/TypographyToken.h"

#include <QFont>
#include <QWidget>

#include <optional>

namespace HUI {

// Type-scale roles. medium, small and large draw exactly like bodyMedium, bodySmall and
// bodyLarge but are cases of their own.
enum class TextSize {
    display,
    titleLarge,
    titleMedium,
    titleSmall,
    subtitle,
    bodyLarge,
    bodyMedium,
    bodySmall,
    caption,
    codeBlock,
    medium,
    small,
    large
};

enum class TextVariant { default_, muted, emphasis, accent, success, danger, warning };

// Fixed sides: trailing is the right edge also in right-to-left text.
enum class TextAlignment { leading, center, trailing };

TypographyToken tokenForSize(const Theme &theme, TextSize size);
Color colorForVariant(const Theme &theme, TextVariant variant);
// The UI font at pixelSize with weight, with the colour-emoji font as fallback for emoji.
QFont uiFont(double pixelSize, FontWeight weight = FontWeight::regular,
    FontDesign design = FontDesign::default_);
// What a text shows without any size, weight or font: 13 px regular.
inline constexpr double defaultTextPixelSize = 13;

// What a container passes down to the text inside it (a link's accent colour and underline, a
// header's font). The rule, in one place: a HUI::Text takes each of these only where it sets
// nothing of its own; a caller's plain Qt widget takes the font and QPalette::WindowText.
struct InheritedTextStyle
{
    // Every member has an initialiser, so braces may name the first few alone.
    std::optional<QFont> font {};
    std::optional<FontWeight> weight {};
    std::optional<Color> color {};
    std::optional<bool> underline {};
    bool uppercase = false;

    bool operator==(const InheritedTextStyle &) const = default;
};
// Applies style to widget: through Text::setInherited for a HUI::Text, else font and palette.
void applyInheritedTextStyle(QWidget *widget, const InheritedTextStyle &style);

// The text component every view shows words through: one line cut off at the end with an
// ellipsis unless a line limit says otherwise; wrapping text reports its height for a width.
// Always plain text, whatever the string contains.
//
//     auto *title = new HUI::Text(tr("History"));
//     title->size(HUI::TextSize::titleSmall).variant(HUI::TextVariant::muted);
//
// Resolution: a size gives the token's font (an explicit weight wins over the token's); an
// explicit font is drawn while no size is set; a variant's colour wins over an explicit colour;
// without either the scope's default text colour.
class Text
    : public QWidget
    , public ThemeClient
{
    Q_OBJECT
public:
    explicit Text(const QString &text = {}, QWidget *parent = nullptr);

    using QWidget::font;
    using QWidget::size;

    Text &font(std::optional<QFont> font);
    Text &foregroundColor(std::optional<Color> color);
    Text &multilineTextAlignment(TextAlignment alignment);
    // n lines at most; 0, a negative number or none wrap without limit.
    Text &lineLimit(std::optional<int> lines);
    Text &size(TextSize size);
    Text &variant(TextVariant variant);
    Text &weight(FontWeight weight);
    Text &multiline();
    // A solid single line under the text, in the text's colour.
    Text &underline(bool on = true);
    Text &uppercase(bool on = true);
    // The container's defaults; what this text sets itself still wins.
    void setInherited(const InheritedTextStyle &style);
    const InheritedTextStyle &inherited() const { return inheritedStyle; }

    void setText(const QString &text);
    QString text() const { return content; }

    QFont resolvedFont() const;
    Color resolvedColor() const;
    bool resolvedUnderline() const;
    // The text as drawn (upper-cased when the text or its container asks).
    QString shownText() const;
    // none: no limit.
    std::optional<int> resolvedLineLimit() const;
    TextAlignment alignment() const { return textAlignment; }
    // Lines drawn at width (at least one, also for the empty string).
    int lineCount(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void themeChanged() override;

private:
    enum class LimitKind { default_, limited, unlimited };

    void configurationChanged();
    bool wraps() const;
    // The lines as drawn at width: text and advance of each.
    QStringList layoutLines(int width) const;

    QString content;
    std::optional<QFont> explicitFont;
    std::optional<Color> explicitColor;
    TextAlignment textAlignment = TextAlignment::leading;
    std::optional<TextSize> textSize;
    std::optional<TextVariant> textVariant;
    std::optional<FontWeight> textWeight;
    LimitKind limitKind = LimitKind::default_;
    int limitLines = 1;
    std::optional<bool> explicitUnderline;
    std::optional<bool> explicitUppercase;
    InheritedTextStyle inheritedStyle;
    // The font made from an explicit or inherited one, until the configuration changes: a font
    // made afresh looks its engines up in the font database again, and a text asks for its font
    // in every measure and paint.
    mutable std::optional<QFont> madeFont;
};

} // namespace HUI
