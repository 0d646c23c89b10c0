#include "HaldenKit/Components/AutocompleteRowDelegate.h"
#include "HaldenKit/Components/Text.h"
#include "HaldenKit/Theme/TypographyToken.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <vector>

using namespace HUI;

namespace {

// Draws a row's label onto white either as Qt does or as the delegate does.
QImage drawn(const QRectF &box, const QString &text, const QFont &font,
    Qt::LayoutDirection direction, Qt::TextElideMode mode, bool delegate)
{
    QImage image(260, 60, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setLayoutDirection(direction);
    painter.setFont(font);
    painter.setPen(QColor(0x1f, 0x23, 0x28));
    if (delegate) {
        AutocompleteRowDelegate::drawLabel(painter, box, text, mode);
    } else {
        painter.drawText(box, Qt::AlignVCenter | Qt::AlignLeading | Qt::TextSingleLine,
            painter.fontMetrics().elidedText(text, mode, int(box.width())));
    }
    return image;
}

TEST(AutocompleteRowDelegate, DrawsLabelsAsQtDrawsThemElided)
{
    struct Case
    {
        const char *name;
        QString text;
        QRectF box;
        Qt::LayoutDirection direction;
    };
    const QRectF row(12, 8, 220, 41);
    const Case cases[] = {
        {"fits", "application application 0", row, Qt::LeftToRight},
        {"elided at the end", "quarterly review summary travel plan notes meeting journal", row,
            Qt::LeftToRight},
        {"the same text narrower", "quarterly review summary travel plan notes meeting journal",
            QRectF(12, 8, 120, 41), Qt::LeftToRight},
        {"an even height left over", "apricot", QRectF(12, 8, 220, 40), Qt::LeftToRight},
        {"a box off the pixel grid", "apricot", QRectF(12.5, 8.25, 180.5, 41), Qt::LeftToRight},
        {"Hebrew right to left", "\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd", row,
            Qt::RightToLeft},
        {"Arabic elided at its start",
            "\u0645\u0631\u062d\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645 "
            "\u0645\u0631\u062d\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645 "
            "\u0645\u0631\u062d\u0628\u0627",
            QRectF(12, 8, 120, 41), Qt::RightToLeft},
        {"a Latin text right to left", "draft editor", row, Qt::RightToLeft},
        {"emoji", "Family \U0001F468\u200D\U0001F469\u200D\U0001F467 and \U0001F1EF\U0001F1F5", row,
            Qt::LeftToRight},
        {"tabs and line breaks", "first\tsecond\nthird\r\nfourth", row, Qt::LeftToRight},
        {"trailing spaces right to left", "spaced   ", row, Qt::RightToLeft},
        {"a line separator", "first\u2028second", row, Qt::LeftToRight},
        {"empty", "", row, Qt::LeftToRight},
        {"an empty box", "apricot", QRectF(12, 8, 0, 41), Qt::LeftToRight},
    };
    for (const QFont &font : {uiFont(14, FontWeight::regular, FontDesign::default_),
             uiFont(12, FontWeight::semibold, FontDesign::default_)}) {
        // Boxes about as wide as their text, where eliding starts or not.
        const QString edge = QStringLiteral("application apricot 1234");
        const QString spaced = QStringLiteral("application apricot   ");
        const int edgeWidth = QFontMetrics(font).horizontalAdvance(edge);
        const int spacedWidth = QFontMetrics(font).horizontalAdvance(spaced);
        std::vector<Case> all(std::begin(cases), std::end(cases));
        for (const int extra : {-2, -1, 0, 1, 2}) {
            all.push_back({"a box about its text's width", edge,
                QRectF(12, 8, edgeWidth + extra, 41), Qt::LeftToRight});
            all.push_back({"trailing spaces about the box's width", spaced,
                QRectF(12, 8, spacedWidth + extra, 41), Qt::LeftToRight});
        }
        for (const Case &c : all) {
            SCOPED_TRACE(c.name);
            const Qt::TextElideMode mode
                = c.direction == Qt::RightToLeft ? Qt::ElideLeft : Qt::ElideRight;
            SCOPED_TRACE(c.box.width());
            const QImage qt = drawn(c.box, c.text, font, c.direction, mode, false);
            EXPECT_EQ(drawn(c.box, c.text, font, c.direction, mode, true), qt);
            EXPECT_EQ(drawn(c.box, c.text, font, c.direction, mode, true), qt)
                << "drawn again, already laid out";
        }
    }
}

} // namespace
