#pragma once

#include "HaldenKit/Theme/ThemeClient.h"

#include <QWidget>

#include <optional>

namespace HUI {

enum class IconSize { small, medium, large, xlarge };
enum class IconAlignment { text, middle, top, textTop };

// 16, 24, 32 and 64 points for every theme and size variant.
double iconPoints(IconSize size);

// A themed symbol icon: the glyph of the symbol name in a square of the icon size, in an
// explicit colour, else the colour role, else fgColor.default. A name the icon table lacks
// draws nothing in its square (and is logged once). Decorative unless labelled.
//
//     auto *icon = HUI::Icon::success(QStringLiteral("checkmark"));
//     icon->size(HUI::IconSize::medium);
class Icon
    : public QWidget
    , public ThemeClient
{
    Q_OBJECT
public:
    enum class ColorToken {
        default_,
        muted,
        onEmphasis,
        accent,
        success,
        attention,
        severe,
        danger
    };
    static Color resolve(ColorToken token, const Theme &theme);

    explicit Icon(const QString &symbolName = {}, QWidget *parent = nullptr);

    static Icon *success(const QString &symbolName, QWidget *parent = nullptr);
    static Icon *danger(const QString &symbolName, QWidget *parent = nullptr);
    static Icon *attention(const QString &symbolName, QWidget *parent = nullptr);
    static Icon *accent(const QString &symbolName, QWidget *parent = nullptr);
    static Icon *muted(const QString &symbolName, QWidget *parent = nullptr);

    using QWidget::size;
    Icon &size(IconSize size);
    // A side in pixels of its own (the blank slate's 40-px visuals); wins over size().
    Icon &pixelSize(double side);
    // The colour its container passes down; the icon's own colour or role still wins.
    void setInheritedColor(std::optional<Color> color);
    Icon &alignment(IconAlignment alignment);
    Icon &foregroundColor(const Color &color);
    Icon &color(ColorToken token);
    // Makes the icon visible to assistive technology, also with an empty label.
    Icon &accessibilityLabel(const QString &label);

    void setSymbolName(const QString &name);
    QString symbolName() const { return symbol; }
    IconSize iconSize() const { return sizeCase; }
    Color resolvedColor() const;
    double iconFrameSize() const { return explicitSide.value_or(iconPoints(sizeCase)); }
    bool isDecorative() const { return !ariaLabel.has_value(); }
    // False for a name the icon table lacks.
    bool hasGlyph() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The vocabulary: names, not icons (HUI::Icon(HUI::Icon::gitBranch())).
    static QString repo() { return QStringLiteral("folder"); }
    static QString repoForked() { return QStringLiteral("tuningfork"); }
    static QString gitBranch() { return QStringLiteral("arrow.triangle.branch"); }
    static QString gitCommit() { return QStringLiteral("circle"); }
    static QString gitPullRequest() { return QStringLiteral("arrow.triangle.merge"); }
    static QString gitMerge() { return QStringLiteral("arrow.triangle.merge"); }
    static QString issue() { return QStringLiteral("exclamationmark.circle"); }
    static QString issueOpened() { return QStringLiteral("exclamationmark.circle.fill"); }
    static QString issueClosed() { return QStringLiteral("checkmark.circle.fill"); }
    static QString check() { return QStringLiteral("checkmark"); }
    static QString checkCircle() { return QStringLiteral("checkmark.circle"); }
    static QString x() { return QStringLiteral("xmark"); }
    static QString xCircle() { return QStringLiteral("xmark.circle"); }
    static QString gear() { return QStringLiteral("gear"); }
    static QString plus() { return QStringLiteral("plus"); }
    static QString pencil() { return QStringLiteral("pencil"); }
    static QString trash() { return QStringLiteral("trash"); }
    static QString download() { return QStringLiteral("arrow.down.circle"); }
    static QString upload() { return QStringLiteral("arrow.up.circle"); }
    static QString search() { return QStringLiteral("magnifyingglass"); }
    static QString filter() { return QStringLiteral("line.3.horizontal.decrease.circle"); }
    static QString chevronDown() { return QStringLiteral("chevron.down"); }
    static QString chevronUp() { return QStringLiteral("chevron.up"); }
    static QString chevronLeft() { return QStringLiteral("chevron.left"); }
    static QString chevronRight() { return QStringLiteral("chevron.right"); }
    static QString arrowLeft() { return QStringLiteral("arrow.left"); }
    static QString arrowRight() { return QStringLiteral("arrow.right"); }
    static QString star() { return QStringLiteral("star"); }
    static QString starFill() { return QStringLiteral("star.fill"); }
    static QString heart() { return QStringLiteral("heart"); }
    static QString heartFill() { return QStringLiteral("heart.fill"); }
    static QString comment() { return QStringLiteral("bubble.left"); }
    static QString person() { return QStringLiteral("person"); }
    static QString people() { return QStringLiteral("person.2"); }
    static QString file() { return QStringLiteral("doc"); }
    static QString fileCode() { return QStringLiteral("doc.text"); }
    static QString fileDirectory() { return QStringLiteral("folder"); }
    static QString fileBinary() { return QStringLiteral("doc.badge.gearshape"); }
    static QString alert() { return QStringLiteral("exclamationmark.triangle"); }
    static QString info() { return QStringLiteral("info.circle"); }
    static QString lightBulb() { return QStringLiteral("lightbulb"); }
    static QString question() { return QStringLiteral("questionmark.circle"); }
    static QString lock() { return QStringLiteral("lock"); }
    static QString unlock() { return QStringLiteral("lock.open"); }
    static QString link() { return QStringLiteral("link"); }
    static QString tag() { return QStringLiteral("tag"); }
    static QString calendar() { return QStringLiteral("calendar"); }
    static QString clock() { return QStringLiteral("clock"); }
    static QString globe() { return QStringLiteral("globe"); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString symbol;
    IconSize sizeCase = IconSize::small;
    std::optional<Color> explicitColor;
    std::optional<ColorToken> colorToken;
    std::optional<Color> inheritedColor;
    std::optional<double> explicitSide;
    IconAlignment verticalAlignment = IconAlignment::middle;
    std::optional<QString> ariaLabel;
};

// Paints the glyph of symbolName centred in box (top-centred with top) at pixelSize.
void paintSymbol(QPainter &painter, const QRectF &box, const QString &symbolName, double pixelSize,
    const QColor &color, bool alignTop = false);

} // namespace HUI
