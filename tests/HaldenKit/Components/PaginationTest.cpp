/*
 * Checks how a page count and a current page become a row of entries, and how the widget made from
 * that row answers clicks. buildPages() returns the previous arrow, the numbers and ellipses, and
 * the next arrow; the tests compare that list as text, then by id, page and label. The widget
 * reports a wanted page through its callback and keeps its selection until the caller answers with
 * setPage().
 */
#include "ComponentTestSupport.h"

#include "HaldenKit/Components/Pagination.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace HUI;

namespace {

// The numbered part of a row as written in the tables: "[5]" current, "…" an ellipsis.
QString numbered(const std::vector<PageData> &pages)
{
    QStringList parts;
    for (const PageData &page : pages) {
        // The arrows are of other kinds and fall through both branches, so the text holds the
        // numbered part alone.
        if (page.type.kind == PaginationKind::ellipsis) {
            parts << QStringLiteral("…");
        } else if (page.type.kind == PaginationKind::number) {
            const QString n = QString::number(page.pageNumber);
            parts << (page.isSelected ? QLatin1Char('[') + n + QLatin1Char(']') : n);
        }
    }
    return parts.join(QLatin1Char(' '));
}

} // namespace

TEST(Pagination, PageWindowRows)
{
    struct Case
    {
        // margin counts the pages kept at each end of the row, surrounding those kept on each side
        // of the current page.
        int pages, current, margin, surrounding;
        const char *row;
    };
    // Near an end the window grows so that the row keeps its length: with margin 1 and surrounding
    // 2, page 10 of 20 gives 1, an ellipsis, 8 to 12, an ellipsis and 20, nine entries, and page 4
    // also gives nine. An ellipsis replaces at least two pages: on page 5 the window starts at 3
    // and the single page 2 is written out, while on page 6 it starts at 4 and pages 2 and 3 are
    // replaced.
    const Case cases[] = {
        {9, 5, 1, 2, "1 2 3 4 [5] 6 7 8 9"},
        {10, 1, 1, 2, "[1] 2 3 4 5 6 7 … 10"},
        {20, 4, 1, 2, "1 2 3 [4] 5 6 7 … 20"},
        {20, 5, 1, 2, "1 2 3 4 [5] 6 7 … 20"},
        {20, 6, 1, 2, "1 … 4 5 [6] 7 8 … 20"},
        {20, 10, 1, 2, "1 … 8 9 [10] 11 12 … 20"},
        {20, 16, 1, 2, "1 … 14 15 [16] 17 18 19 20"},
        {20, 20, 1, 2, "1 … 14 15 16 17 18 19 [20]"},
        {100, 50, 2, 1, "1 2 … 49 [50] 51 … 99 100"},
        {100, 50, 1, 0, "1 … [50] … 100"},
        {8, 4, 1, 1, "1 2 3 [4] 5 … 8"},
        // Negative counts count as 0; margin 0 adds no end pages.
        {20, 10, 0, -1, "… [10] …"},
    };
    for (const Case &c : cases) {
        const auto pages = buildPages(c.pages, c.current, c.margin, c.surrounding, true);
        EXPECT_EQ(numbered(pages), QString::fromUtf8(c.row))
            << c.pages << "/" << c.current << " m" << c.margin << " s" << c.surrounding;
        // Ids must be unique within a row, because a button is looked up by its id in the click
        // test.
        QStringList ids;
        for (const PageData &page : pages) {
            EXPECT_FALSE(ids.contains(page.id)) << page.id.toStdString();
            ids << page.id;
        }
    }
}

TEST(Pagination, IdsPagesAndLabelsOnPagesTenAndElevenOfTwenty)
{
    struct Entry
    {
        const char *id;
        int page;
        const char *label;
    };
    // An ellipsis takes its id from the number before it and its page from the one after that
    // number: page-12-break carries 13. The number in front of an ellipsis has three dots added to
    // its label, as in "Page 12...".
    const std::vector<Entry> ten = {{"page-prev", 9, "Previous Page"}, {"page-1", 1, "Page 1..."},
        {"page-1-break", 2, "More pages"}, {"page-8", 8, "Page 8"}, {"page-9", 9, "Page 9"},
        {"page-10", 10, "Page 10 (current)"}, {"page-11", 11, "Page 11"},
        {"page-12", 12, "Page 12..."}, {"page-12-break", 13, "More pages"},
        {"page-20", 20, "Page 20"}, {"page-next", 11, "Next Page"}};
    const std::vector<Entry> eleven
        = {{"page-prev", 10, "Previous Page"}, {"page-1", 1, "Page 1..."},
            {"page-1-break", 2, "More pages"}, {"page-9", 9, "Page 9"}, {"page-10", 10, "Page 10"},
            {"page-11", 11, "Page 11 (current)"}, {"page-12", 12, "Page 12"},
            {"page-13", 13, "Page 13..."}, {"page-13-break", 14, "More pages"},
            {"page-20", 20, "Page 20"}, {"page-next", 12, "Next Page"}};
    // Moving from page 10 to 11 slides the window from 8-12 to 9-13. The first ellipsis keeps page
    // 2, the second goes from 13 to 14.
    for (const auto &[current, expected] : {std::pair {10, ten}, std::pair {11, eleven}}) {
        const auto pages = buildPages(20, current, 1, 2, true);
        // Must stop the test on a mismatch, since the loop indexes both lists with the same i.
        ASSERT_EQ(pages.size(), expected.size()) << current;
        for (size_t i = 0; i < pages.size(); ++i) {
            EXPECT_EQ(pages[i].id, QString::fromUtf8(expected[i].id)) << current << " #" << i;
            EXPECT_EQ(pages[i].pageNumber, expected[i].page) << current << " #" << i;
            EXPECT_EQ(pageAccessibilityLabel(pages[i]), QString::fromUtf8(expected[i].label))
                << current << " #" << i;
        }
    }
}

TEST(Pagination, ArrowsAtTheEndsAndWithoutPages)
{
    struct Case
    {
        const char *name;
        int pages, current;
        bool showPages;
        bool prevDisabled, nextDisabled;
        // Number of entries with both arrows counted, so 2 means that there are arrows and nothing
        // else.
        size_t entries;
    };
    // The previous arrow is disabled on page 1 and the next arrow on the last page. A current page
    // of 9 out of 5 matches neither, so both stay enabled; with 0 pages the next arrow is disabled
    // although the current page is 3.
    const Case cases[] = {
        {"pages hidden", 20, 1, false, true, false, 2},
        {"pages hidden, last", 20, 20, false, false, true, 2},
        {"no pages", 0, 3, true, false, true, 2},
        {"one page", 1, 1, true, true, true, 3},
        {"outside the range", 5, 9, true, false, false, 7},
    };
    for (const Case &c : cases) {
        const auto pages = buildPages(c.pages, c.current, 1, 2, c.showPages);
        ASSERT_EQ(pages.size(), c.entries) << c.name;
        EXPECT_EQ(pages.front().isDisabled, c.prevDisabled) << c.name;
        EXPECT_EQ(pages.back().isDisabled, c.nextDisabled) << c.name;
        EXPECT_EQ(pageAccessibilityLabel(pages.front()),
            c.prevDisabled ? QStringLiteral("Previous (disabled)")
                           : QStringLiteral("Previous Page"))
            << c.name;
    }
}

TEST(Pagination, ClicksReportPagesAndTheRowWaitsForTheCaller)
{
    std::vector<int> asked;
    Pagination pagination(20, 3, [&](int page) { asked.push_back(page); });
    showLaidOut(&pagination);
    // Searches the present buttons on each call, so no pointer is kept across a rebuilt row.
    // Returns null for an unknown id, which the callers here do not expect.
    const auto button = [&](const QString &id) -> PaginationButton * {
        for (PaginationButton *b : pagination.buttons()) {
            if (b->page().id == id) {
                return b;
            }
        }
        return nullptr;
    };
    QTest::mouseClick(button(QStringLiteral("page-next")), Qt::LeftButton);
    // The current page reports itself too, so asked becomes 4, then 3.
    QTest::mouseClick(button(QStringLiteral("page-3")), Qt::LeftButton);
    QTest::mouseClick(button(QStringLiteral("page-7-break")), Qt::LeftButton);
    EXPECT_EQ(asked, (std::vector<int> {4, 3})) << "the ellipsis does nothing";
    // This callback only records pages, so page 3 is still selected although page 4 was asked for.
    EXPECT_TRUE(button(QStringLiteral("page-3"))->page().isSelected);

    const Theme &theme = Theme::default_();
    const PageButtonColors current
        = pageButtonColors(theme, button(QStringLiteral("page-3"))->page());
    EXPECT_EQ(current.background, theme.bgColor.accent.emphasis);
    EXPECT_EQ(current.foreground, theme.fgColor.onEmphasis);
    EXPECT_EQ(button(QStringLiteral("page-4"))->sizeHint(), QSize(48, 32));

    // The caller answering from inside the click rebuilds the row safely.
    Pagination *answering = nullptr;
    // The callback needs the object it is passed to, so it reaches it through a pointer that is
    // filled in right after construction. It must not run before that.
    Pagination live(20, 3, [&](int page) { answering->setPage(page); });
    answering = &live;
    showLaidOut(&live);
    for (PaginationButton *b : live.buttons()) {
        if (b->page().id == QStringLiteral("page-next")) {
            QTest::mouseClick(b, Qt::LeftButton);
            // The click has replaced the row, so the loop must end here without touching the old
            // buttons again.
            break;
        }
    }
    // Buttons handed to deleteLater() are destroyed here, so a late use of one would show up
    // inside this test. The event type is named because processEvents() alone does not deliver
    // such deletions at this point.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    bool fourSelected = false;
    for (PaginationButton *b : live.buttons()) {
        fourSelected |= b->page().id == QStringLiteral("page-4") && b->page().isSelected;
    }
    EXPECT_TRUE(fourSelected);
}
