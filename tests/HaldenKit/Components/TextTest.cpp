#include "ComponentTestSupport.h"

#include "HaldenKit/Components/Heading.h"
#include "HaldenKit/Components/NavList.h"
#include "HaldenKit/Components/Text.h"
#include "HaldenKit/Components/Truncate.h"
#include "HaldenKit/Components/VisuallyHidden.h"
#include "HaldenKit/Theme/ThemeEnvironment.h"

#include <QAccessible>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPushButton>
#include <QTextLayout>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

using namespace HUI;

TEST(Text, DefaultIsOneLineAt13PixelsInTheScopeTextColour)
{
    Text text(QStringLiteral("Hello"));
    EXPECT_EQ(text.resolvedFont().pixelSize(), 13);
    EXPECT_EQ(text.resolvedFont().weight(), QFont::Normal);
    EXPECT_EQ(text.resolvedColor(), text.defaultTextColor());
    EXPECT_EQ(text.resolvedLineLimit(), std::optional<int>(1));
    EXPECT_EQ(text.alignment(), TextAlignment::leading);
    EXPECT_EQ(QFontInfo(text.resolvedFont()).family(), QStringLiteral("Inter"));
}

TEST(Text, SizesResolveToTheirTypographyTokens)
{
    const Theme &theme = Theme::default_();
    struct Case
    {
        const char *name;
        TextSize size;
        double pixels;
        QFont::Weight weight;
    };
    const Case cases[] = {
        {"display is medium", TextSize::display, 40, QFont::Medium},
        {"titleLarge is semibold", TextSize::titleLarge, 32, QFont::DemiBold},
        {"titleMedium", TextSize::titleMedium, 20, QFont::DemiBold},
        {"titleSmall", TextSize::titleSmall, 16, QFont::DemiBold},
        {"subtitle", TextSize::subtitle, 20, QFont::Normal},
        {"bodyLarge", TextSize::bodyLarge, 16, QFont::Normal},
        {"medium draws as bodyMedium", TextSize::medium, 14, QFont::Normal},
        {"small draws as bodySmall", TextSize::small, 12, QFont::Normal},
        {"large draws as bodyLarge", TextSize::large, 16, QFont::Normal},
        {"caption", TextSize::caption, 12, QFont::Normal},
        {"codeBlock", TextSize::codeBlock, 13, QFont::Normal},
    };
    for (const Case &c : cases) {
        Text text(QStringLiteral("x"));
        text.size(c.size);
        EXPECT_EQ(text.resolvedFont().pixelSize(), c.pixels) << c.name;
        EXPECT_EQ(text.resolvedFont().weight(), c.weight) << c.name;
        EXPECT_EQ(tokenForSize(theme, c.size).size, c.pixels) << c.name;
    }
    EXPECT_NE(TextSize::medium, TextSize::bodyMedium);
    Text code(QStringLiteral("x"));
    code.size(TextSize::codeBlock);
    EXPECT_EQ(QFontInfo(code.resolvedFont()).family(), QStringLiteral("DejaVu Sans Mono"));
}

TEST(Text, WeightExplicitFontAndSizeTakeTurns)
{
    Text bold(QStringLiteral("x"));
    bold.weight(FontWeight::bold);
    EXPECT_EQ(bold.resolvedFont().pixelSize(), 13);
    EXPECT_EQ(bold.resolvedFont().weight(), QFont::Bold);

    Text caption(QStringLiteral("x"));
    caption.size(TextSize::caption).weight(FontWeight::semibold);
    EXPECT_EQ(caption.resolvedFont().pixelSize(), 12);
    EXPECT_EQ(caption.resolvedFont().weight(), QFont::DemiBold);

    // An explicit font is drawn while no size is set; a size wins over it.
    QFont heavy = Theme::default_().typography().titleMedium().font();
    heavy.setWeight(QFont::Bold);
    Text explicitFont(QStringLiteral("x"));
    explicitFont.font(heavy);
    EXPECT_EQ(explicitFont.resolvedFont().pixelSize(), 20);
    EXPECT_EQ(explicitFont.resolvedFont().weight(), QFont::Bold);
    explicitFont.size(TextSize::small);
    EXPECT_EQ(explicitFont.resolvedFont().pixelSize(), 12);
    explicitFont.font(std::nullopt);
    EXPECT_EQ(explicitFont.resolvedFont().pixelSize(), 12);
}

TEST(Text, VariantWinsOverAnExplicitColourInEitherOrder)
{
    const Theme &theme = Theme::default_();
    const Color c = Color::rgba(0.2, 0.4, 0.6);
    Text first(QStringLiteral("x"));
    first.foregroundColor(c).variant(TextVariant::muted);
    Text second(QStringLiteral("x"));
    second.variant(TextVariant::muted).foregroundColor(c);
    EXPECT_EQ(first.resolvedColor(), theme.fgColor.muted);
    EXPECT_EQ(second.resolvedColor(), theme.fgColor.muted);
    Text only(QStringLiteral("x"));
    only.foregroundColor(c);
    EXPECT_EQ(only.resolvedColor(), c);
    only.foregroundColor(std::nullopt);
    EXPECT_EQ(only.resolvedColor(), only.defaultTextColor());
    EXPECT_EQ(colorForVariant(theme, TextVariant::warning), theme.fgColor.attention);
    EXPECT_EQ(colorForVariant(theme, TextVariant::emphasis), theme.fgColor.onEmphasis);
}

TEST(Text, VariantColourFollowsTheThemeInEffect)
{
    QWidget host;
    auto *text = new Text(QStringLiteral("x"), &host);
    text->variant(TextVariant::success);
    withTheme(&host, Theme::dark());
    EXPECT_EQ(text->resolvedColor(), Theme::dark().fgColor.success);
}

TEST(Text, LineLimitsWrapAndCut)
{
    const QString words
        = QStringLiteral("one two three four five six seven eight nine ten eleven twelve");
    struct Case
    {
        const char *name;
        std::function<void(Text &)> configure;
        std::optional<int> limit;
        int linesAt60;
    };
    const Case cases[] = {
        {"no limit given is one line", [](Text &) {}, 1, 1},
        {"lineLimit(1) is the same", [](Text &t) { t.lineLimit(1); }, 1, 1},
        {"lineLimit(3) wraps up to three lines", [](Text &t) { t.lineLimit(3); }, 3, 3},
        {"lineLimit(0) has no limit", [](Text &t) { t.lineLimit(0); }, std::nullopt, -1},
        {"lineLimit(none) has no limit", [](Text &t) { t.lineLimit(std::nullopt); }, std::nullopt,
            -1},
        {"multiline() has no limit", [](Text &t) { t.multiline(); }, std::nullopt, -1},
    };
    for (const Case &c : cases) {
        Text text(words);
        c.configure(text);
        EXPECT_EQ(text.resolvedLineLimit(), c.limit) << c.name;
        const int lines = text.lineCount(60);
        if (c.linesAt60 > 0) {
            EXPECT_EQ(lines, c.linesAt60) << c.name;
        } else {
            EXPECT_GT(lines, 3) << c.name;
        }
        EXPECT_EQ(text.hasHeightForWidth(), c.limit != std::optional<int>(1)) << c.name;
    }
    Text wrapping(words);
    wrapping.multiline();
    const QFontMetricsF metrics(wrapping.resolvedFont());
    EXPECT_EQ(wrapping.heightForWidth(10000), int(std::ceil(metrics.height())));
    EXPECT_GT(wrapping.heightForWidth(60), 3 * metrics.height());
}

TEST(Text, ShowsMarkupAsPlainText)
{
    const QString markup = QStringLiteral("<b>bold</b> &amp; <i>x</i>");
    Text text(markup);
    const QFontMetricsF metrics(text.resolvedFont());
    EXPECT_EQ(text.sizeHint().width(), int(std::ceil(metrics.horizontalAdvance(markup))));
}

TEST(Text, SingleLineIsCutWithAnEllipsisAndDrawsNoBackground)
{
    Text text(QStringLiteral("A rather long line of words that cannot fit"));
    const QImage image = render(&text, QSize(60, text.sizeHint().height()));
    // Nothing painted but glyphs: the corners keep what lies behind.
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(59, 0), QColor(Qt::white));
    EXPECT_LT(text.minimumSizeHint().width(), 60);
}

TEST(Heading, VariantsPickTitleSizes)
{
    const std::pair<HeadingVariant, int> cases[] = {{HeadingVariant::display, 40},
        {HeadingVariant::large, 32}, {HeadingVariant::medium, 20}, {HeadingVariant::small, 16}};
    for (auto [variant, pixels] : cases) {
        Heading heading(QStringLiteral("Title"));
        heading.variant(HeadingVariant::small).variant(variant);
        EXPECT_EQ(heading.resolvedFont().pixelSize(), pixels);
        EXPECT_EQ(heading.resolvedColor(), Theme::default_().fgColor.default_);
        EXPECT_EQ(heading.resolvedLineLimit(), std::optional<int>(1));
    }
    EXPECT_EQ(Heading(QStringLiteral("x")).resolvedFont().pixelSize(), 20);
}

TEST(Truncate, CutsAtItsMaximumWidthAndWidensOnHoverWhenExpandable)
{
    const QString longText = QStringLiteral(
        "A long string that is much wider than one hundred and twenty-five points");
    Truncate plain(longText);
    EXPECT_EQ(plain.sizeHint().width(), 125);
    EXPECT_EQ(plain.toolTip(), longText);
    hover(&plain, true);
    EXPECT_EQ(plain.sizeHint().width(), 125);

    Truncate titled(longText);
    titled.title(QStringLiteral("Title"));
    EXPECT_EQ(titled.toolTip(), QStringLiteral("Title"));

    Truncate expandable(longText);
    expandable.maxWidth(200).expandable();
    EXPECT_EQ(expandable.sizeHint().width(), 200);
    hover(&expandable, true);
    EXPECT_EQ(expandable.effectiveMaxWidth(), 10000);
    EXPECT_GT(expandable.sizeHint().width(), 200);
    hover(&expandable, false);
    EXPECT_EQ(expandable.sizeHint().width(), 200);

    Truncate fits(QStringLiteral("Short"));
    EXPECT_LT(fits.sizeHint().width(), 125);
    EXPECT_EQ(fits.resolvedFont().pixelSize(), 14);
}

TEST(VisuallyHidden, OnePointUntilFocusEntersIt)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *before = new QPushButton(QStringLiteral("before"));
    auto *inner = new QPushButton(QStringLiteral("Skip to content"));
    auto *hidden = new VisuallyHidden(inner);
    layout->addWidget(before);
    layout->addWidget(hidden);
    window.show();
    before->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(hidden->sizeHint(), QSize(1, 1));
    inner->setFocus();
    QCoreApplication::processEvents();
    EXPECT_TRUE(hidden->isFocused());
    EXPECT_EQ(hidden->sizeHint(), inner->sizeHint());
    before->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(hidden->sizeHint(), QSize(1, 1));
}

namespace {

// Where a wrapping Text of one hard line breaks at width: nowhere if it fits by its advance,
// else where QTextLayout breaks it.
QStringList referenceLines(const QString &text, const QFont &font, int width)
{
    if (QFontMetricsF(font).horizontalAdvance(text) <= width) {
        return {text};
    }
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

} // namespace

// A window narrowed a point at a time, then widened again, wraps a paragraph where a layout
// made afresh at each width would: the same lines, drawn the same.
TEST(Text, AParagraphNarrowedAPointAtATimeBreaksAsAFreshLayoutWould)
{
    struct Case
    {
        const char *name;
        QString text;
        std::function<void(Text &)> configure;
    };
    const Case cases[] = {
        {"words",
            QStringLiteral("Choose a section in the sidebar. Tab enters the list at the "
                           "current section; the arrow keys move through it."),
            [](Text &) {}},
        {"a word longer than the line",
            QStringLiteral("See https://example.org/a/very/long/address/that/never/breaks then"),
            [](Text &) {}},
        {"italic letters reaching past their advance",
            QStringLiteral("fluffy italic staffs of jiffy fjords fall off the shelf"),
            [](Text &t) {
                QFont italic = t.resolvedFont();
                italic.setItalic(true);
                t.font(italic);
            }},
        {"large bold", QStringLiteral("Every row of the list keeps its place as it is shown"),
            [](Text &t) { t.size(TextSize::titleMedium).weight(FontWeight::semibold); }},
        {"not Latin", QStringLiteral("Выберите раздел на боковой панели, затем стрелками"),
            [](Text &) {}},
    };
    for (const Case &c : cases) {
        Text text(c.text);
        text.multiline();
        c.configure(text);
        const QFont font = text.resolvedFont();
        std::vector<int> widths;
        for (int w = 400; w >= 40; w -= 2) {
            widths.push_back(w);
        }
        for (int w = 41; w <= 401; w += 3) {
            widths.push_back(w);
        }
        for (const int w : widths) {
            const QStringList expected = referenceLines(c.text, font, w);
            ASSERT_EQ(text.lineCount(w), expected.size()) << c.name << " at " << w;
            if (w % 20 == 0) {
                Text hard(expected.join(QLatin1Char('\n')));
                hard.multiline();
                c.configure(hard);
                const QSize size(w, text.heightForWidth(w));
                ASSERT_EQ(hard.heightForWidth(w), size.height()) << c.name << " at " << w;
                EXPECT_EQ(render(&text, size), render(&hard, size)) << c.name << " at " << w;
            }
        }
    }
}

// Painted words reach a screen reader as a label named by what is drawn now; a name the
// caller gave wins.
TEST(Text, AScreenReaderReadsTheWordsAsALabel)
{
    Text words(QStringLiteral("This session: Paste: press Ctrl+V"));
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(&words);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::StaticText);
    EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("This session: Paste: press Ctrl+V"));
    words.setText(QStringLiteral("This session: Screen capture needs the desktop's permission"));
    EXPECT_EQ(face->text(QAccessible::Name),
        QStringLiteral("This session: Screen capture needs the desktop's permission"));
    words.setAccessibleName(QStringLiteral("Reason"));
    EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("Reason"));

    NavListGroup group(QStringLiteral("Pinned"));
    QAccessibleInterface *heading = QAccessible::queryAccessibleInterface(group.heading());
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->role(), QAccessible::Heading) << "a text's own role still wins";
    EXPECT_EQ(heading->text(QAccessible::Name), QStringLiteral("Pinned"));
}
