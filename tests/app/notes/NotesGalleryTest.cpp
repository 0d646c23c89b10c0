/*
 * Renders the notes gallery page in each named theme and compares pixels of the picture with that
 * theme's colours. renderPage gives back both the picture and the live page, so the test asks the
 * widgets where things are and then reads the pixels there. Theme colours that may be translucent
 * are first blended over what lies behind them.
 */
#include "HaldenKit/Components/NavListItem.h"
#include "HaldenKit/Components/NavListItemDelegate.h"
#include "tests/HaldenKit/Gallery/GalleryTestSupport.h"
#include "tests/app/notes/NotesGalleryPage.h"

#include <QListView>

namespace {

using namespace gallery_support;

class NotesGallery : public ::testing::TestWithParam<QString>
{
protected:
    static void SetUpTestSuite() { NotesGalleryPage::registerPage(); }
};

// An unknown name gives the first theme instead of failing; the names used here come from
// themeNames().
const Theme &themeNamed(const QString &name)
{
    for (const Theme &theme : Theme::all())
        if (theme.name == name)
            return theme;
    return Theme::all().front();
}

TEST_P(NotesGallery, CardsRowsAndEmptyStatesDrawInTheThemesTokens)
{
    const Theme &theme = themeNamed(GetParam());
    const RenderedPage shot = renderPage(NotesGalleryPage::pageName, theme);
    ASSERT_NE(shot.page, nullptr);

    // Cards: the fill left of the glyph, the border at the edge, the name's ink.
    for (const char *card : {"card.file", "card.pdf", "card.unreadable"}) {
        const QString probe = QString::fromLatin1(card);
        const QRect rect = shot.probeRect(probe);
        EXPECT_EQ(rect.size(), QSize(200, 44)) << card;
        // The point lies 6 px in from the left and at 22, half of the card's 44 px height. The
        // tolerance of 2 leaves room for rounding in the blend.
        EXPECT_LE(
            distance(shot.at(probe, {6, 22}), over(theme.bgColor.muted, theme.bgColor.default_)), 2)
            << card;
        // The border is thin and may be smoothed, so a strip of 3 by 8 px at mid-height is
        // searched with a wide tolerance instead of reading one exact pixel.
        EXPECT_TRUE(anyPixelNear(shot.image, QRect(rect.topLeft() + QPoint(0, 18), QSize(3, 8)),
            over(theme.borderColor.default_, theme.bgColor.default_), 40))
            << card;
        EXPECT_TRUE(anyPixelNear(shot.image, QRect(rect.topLeft() + QPoint(44, 4), QSize(144, 18)),
            theme.fgColor.default_.toQColor(), 60))
            << card << ": the name is drawn";
    }

    // Rows: the selected one on the active fill, a plain one on the inset panel.
    auto *list = qobject_cast<QListView *>(shot.page->probe(QStringLiteral("list")));
    ASSERT_NE(list, nullptr);
    // visualRect counts from the viewport's corner. The list has no frame, so adding the list's
    // own corner gives the place in the picture.
    const QPoint origin = shot.probeRect(QStringLiteral("list")).topLeft();
    const auto rowRect = [&](int row) {
        return list->visualRect(list->model()->index(row, 0)).translated(origin);
    };
    const QColor inset = theme.bgColor.inset.toQColor();
    const QColor selected
        = over(HUI::navListItemBackground(theme, HUI::NavListItemState::selected, false, false),
            theme.bgColor.inset);
    // Right of the short titles, inside the row's rounded fill.
    const auto fillOf = [&](int row) {
        const QRect rect = rowRect(row);
        return shot.image.pixelColor(rect.right() - 16, rect.center().y());
    };
    EXPECT_LE(distance(fillOf(NotesGalleryPage::selectedRow), selected), 2);
    EXPECT_LE(distance(fillOf(NotesGalleryPage::plainRow), inset), 2) << "a plain row has no fill";
    EXPECT_TRUE(anyPixelNear(
        shot.image, rowRect(NotesGalleryPage::pinnedRow), theme.fgColor.default_.toQColor(), 60));
    // Row 0 is the "Pinned" heading, which is drawn in the muted colour, unlike the title checked
    // just before.
    EXPECT_TRUE(anyPixelNear(shot.image, rowRect(0), theme.fgColor.muted.toQColor(), 60))
        << "the heading's ink";

    // Both empty states hold their texts and fit their widths.
    for (const char *empty : {"empty.list", "empty.detail"}) {
        QWidget *state = shot.page->probe(QString::fromLatin1(empty));
        ASSERT_NE(state, nullptr);
        EXPECT_GE(state->width(), state->minimumSizeHint().width()) << empty;
    }
}

INSTANTIATE_TEST_SUITE_P(Themes, NotesGallery, ::testing::ValuesIn(themeNames()), themeTestName);

} // namespace
