#pragma once

#include "HaldenKit/Components/AccessibleControl.h"
#include "HaldenKit/Components/Pressable.h"
#include "HaldenKit/Theme/ThemedWidget.h"

#include <functional>
#include <vector>

class QHBoxLayout;

namespace HUI {

enum class PaginationKind { number, prev, next, ellipsis };

struct PaginationType
{
    PaginationKind kind = PaginationKind::number;
    int number = 0; // only for number
    bool operator==(const PaginationType &other) const
    {
        return kind == other.kind && (kind != PaginationKind::number || number == other.number);
    }
};

struct PageData
{
    QString id;
    PaginationType type;
    int pageNumber = 0;
    bool isDisabled = false;
    bool isSelected = false;
    bool precedesBreak = false;
};

// Previous, the numbered pages with an ellipsis for each run of two or more hidden pages, Next.
// Windowed rows always hold 2m + 2s + 3 slots between the arrows. Negative margin and
// surrounding counts count as 0 here; nothing else is clamped.
std::vector<PageData> buildPages(
    int pageCount, int currentPage, int marginPageCount, int surroundingPageCount, bool showPages);
QString pageLabel(const PageData &page);
QString pageAccessibilityLabel(const PageData &page);

struct PageButtonColors
{
    Color foreground;
    Color background;
};
PageButtonColors pageButtonColors(const Theme &theme, const PageData &page);

// One button of the row.
class PaginationButton
    : public Pressable
    , public AccessibleControl
{
    Q_OBJECT
public:
    PaginationButton(const PageData &page, std::function<void()> action, QWidget *parent = nullptr);
    const PageData &page() const { return data; }

    QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PageData data;
};

// Moves through a paged result: the caller passes the count and the current page and gets the
// chosen page through onPageChange; the row changes only when the caller passes a new page.
class Pagination : public ThemedWidget
{
    Q_OBJECT
public:
    Pagination(int pageCount, int currentPage, std::function<void(int)> onPageChange = {},
        QWidget *parent = nullptr);

    Pagination &marginPageCount(int count);
    Pagination &surroundingPageCount(int count);
    Pagination &showPages(bool on);
    Pagination &setPage(int currentPage);
    Pagination &setPageCount(int pageCount);

    QList<PaginationButton *> buttons() const { return items; }

protected:
    void themeChanged() override;

private:
    void rebuild();

    QHBoxLayout *row;
    QList<PaginationButton *> items;
    int count;
    int current;
    std::function<void(int)> onPageChange;
    int margin = 1;
    int surrounding = 2;
    bool pagesShown = true;
};

} // namespace HUI
