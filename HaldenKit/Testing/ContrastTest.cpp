/*
 * Shows white symbols and words on a series of backgrounds, so that their legibility can be judged
 * by eye. rows supplies the labels and backgrounds, and build makes a widget of each through
 * testRow, which also records the coloured boxes in swatchBoxes. A theme change discards the
 * contents and runs build again.
 */
#include "HaldenKit/Testing/ContrastTest.h"

#include "HaldenKit/Components/Icon.h"
#include "HaldenKit/Components/Text.h"
#include "HaldenKit/Testing/DiagnosticStyle.h"

#include <QBoxLayout>

namespace HUI {

ContrastTest::ContrastTest(QWidget *parent) : DiagnosticBox(Direction::column, parent)
{
    padding(DiagnosticStyle::padding).spacing(16).centred();
    build();
}

std::vector<ContrastTest::Row> ContrastTest::rows(const Theme &theme)
{
    // Only the first two backgrounds come from the theme; the other six are fixed and look the
    // same under each palette.
    return {
        {QStringLiteral("Accent Muted"), theme.bgColor.accent.muted},
        {QStringLiteral("Accent Emphasis"), theme.bgColor.accent.emphasis},
        {QStringLiteral("Pure Blue (#0000FF)"), Color::fromHex(u"#0000FF")},
        {QStringLiteral("Dark Blue (#000080)"), Color::fromHex(u"#000080")},
        {QStringLiteral("Medium Blue (#4169E1)"), Color::fromHex(u"#4169E1")},
        {QStringLiteral("Light Blue (#87CEEB)"), Color::fromHex(u"#87CEEB")},
        {QStringLiteral("Very Light Blue (#E0F0FF)"), Color::fromHex(u"#E0F0FF")},
        {QStringLiteral("Almost White (#F0F8FF)"), Color::fromHex(u"#F0F8FF")},
    };
}

void ContrastTest::themeChanged()
{
    // The accent backgrounds are read from the theme while building, so the rows are made anew,
    // after the old ones are removed.
    clearContents();
    build();
}

QWidget *ContrastTest::testRow(const QString &label, const Color &bgColor, const Color &textColor)
{
    // The lambdas hold the colours by reference, which is fine as long as they are called only
    // before testRow returns.
    auto symbol = [&textColor](const QString &name) {
        auto *icon = new Icon(name);
        icon->pixelSize(16).foregroundColor(textColor);
        return icon;
    };
    auto word = [&textColor](const QString &text) {
        auto *caption = new Text(text);
        caption->font(DiagnosticStyle::caption()).foregroundColor(textColor);
        return caption;
    };
    auto swatch = [&](QWidget *first, QWidget *second) {
        auto *box = new DiagnosticBox;
        box->fill(bgColor).radius(6).padding(8, 12, 8, 12);
        box->add(first).add(second);
        // Since C++17 chained calls run left to right, so the ICON box is recorded before the TEXT
        // box: row n, counted from 0, owns entries 2n and 2n + 1.
        swatchBoxes << box;
        return box;
    };
    auto *row = new DiagnosticBox;
    row->spacing(20);
    auto *name = new Text(label);
    name->font(DiagnosticStyle::caption());
    // The labels differ in length; a common width lets the swatches line up from row to row.
    name->setFixedWidth(200);
    row->add(name)
        .add(swatch(symbol(Icon::starFill()), word(QStringLiteral("ICON"))))
        .add(swatch(word(QStringLiteral("TEXT")), symbol(Icon::arrowRight())));
    return row;
}

void ContrastTest::build()
{
    // Drops the pointers to the previous boxes before testRow appends new ones, which keeps the
    // list at two entries per row.
    swatchBoxes.clear();
    auto *title = new Text(QStringLiteral("Contrast Test - White on Accent Colors"));
    title->font(DiagnosticStyle::headline());
    auto *padded = new DiagnosticBox;
    padded->padding(0, 0, 10, 0).add(title);
    add(padded);
    for (const Row &row : rows(theme())) {
        add(testRow(row.label, row.background, DiagnosticStyle::white()));
    }
}

} // namespace HUI
