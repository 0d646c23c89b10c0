/*
 * Works out which page entries to show for a page count and a current page, and draws them as a
 * row of buttons. buildPages() yields a list of PageData, and each button derives its label,
 * accessible name, colours and size from its entry. Each setter rebuilds the row from scratch. A
 * click only reports the target page through the callback; the selection moves when the owner
 * answers with setPage().
 */
#include "HaldenKit/Components/Pagination.h"

#include "HaldenKit/Components/Icon.h"
#include "HaldenKit/Components/Surface.h"
#include "HaldenKit/Components/Text.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>

#include <cmath>

namespace HUI {

namespace {

QString pageId(int number)
{
    return QStringLiteral("page-%1").arg(number);
}

// Appends nothing when the end is below the start, as happens for the outer pages with a margin of
// 0. Only the last page of a run can carry the mark for a following break.
void addPages(int from, int to, int current, bool precedesBreak, std::vector<PageData> &pages)
{
    for (int n = from; n <= to; ++n) {
        pages.push_back({pageId(n), {PaginationKind::number, n}, n, false, n == current,
            precedesBreak && n == to});
    }
}

// Measuring and painting share this font, so sizeHint() matches the drawn label.
QFont labelFont(const Theme &theme)
{
    const TypographyToken body = theme.typography().bodyMedium();
    return uiFont(body.size, body.weight, body.design);
}

} // namespace

std::vector<PageData> buildPages(
    int pageCount, int currentPage, int marginPageCount, int surroundingPageCount, bool showPages)
{
    const int P = pageCount;
    const int c = currentPage;
    const int m = qMax(0, marginPageCount);
    const int s = qMax(0, surroundingPageCount);
    // The targets are plain neighbours, so on page 1 the previous entry points to 0; it is
    // disabled there and cannot be clicked.
    const PageData prev {QStringLiteral("page-prev"), {PaginationKind::prev}, c - 1, c == 1};
    PageData next {QStringLiteral("page-next"), {PaginationKind::next}, c + 1, c == P};
    if (!showPages) {
        return {prev, next};
    }
    if (P <= 0) {
        next.isDisabled = true;
        return {prev, next};
    }
    std::vector<PageData> pages {prev};
    const int h = m + s;
    // The shortened form takes 2 * h + 3 entries: both margins, the pages around the current one,
    // the current page and two ellipses. With a margin of 1 and 2 surrounding pages that is 9, so
    // up to 9 pages are listed whole.
    if (P <= 2 * h + 3) {
        addPages(1, P, c, false, pages);
    } else {
        // Counts the pages hidden between the left margin and the window. A single hidden page is
        // shown itself, since an ellipsis would take the same room. With P 15, m 1, s 2 and c 8, g
        // and r are both 4, giving 1 … 6 7 8 9 10 … 15.
        const int g = c - h - 1;
        const int leftGap = g > 1 ? g : 0;
        // Zero or negative for a current page in range: near one end the window is cut short, and
        // the shortfall lengthens it on the other side. With the same numbers but c 1, leftShort
        // is -4, so last is 15 + 4 - 11 - 1 = 7 and the list reads 1 to 7, …, 15, again 9 entries.
        // rightShort mirrors this.
        const int leftShort = g > 1 ? 0 : c - h - 2;
        const int r = P - c - h;
        const int rightGap = r > 1 ? r : 0;
        const int rightShort = r > 1 ? 0 : P - c - h - 1;
        addPages(1, m, c, leftGap > 0, pages);
        if (leftGap > 0) {
            pages.push_back(
                {pageId(m) + QStringLiteral("-break"), {PaginationKind::ellipsis}, m + 1});
        }
        const int last = P - leftShort - rightGap - m;
        addPages(m + leftGap + rightShort + 1, last, c, rightGap > 0, pages);
        if (rightGap > 0) {
            pages.push_back(
                {pageId(last) + QStringLiteral("-break"), {PaginationKind::ellipsis}, last + 1});
        }
        addPages(P - m + 1, P, c, false, pages);
    }
    pages.push_back(next);
    return pages;
}

QString pageLabel(const PageData &page)
{
    switch (page.type.kind) {
    case PaginationKind::prev:
        return QStringLiteral("Previous");
    case PaginationKind::next:
        return QStringLiteral("Next");
    case PaginationKind::ellipsis:
        return QStringLiteral("…");
    case PaginationKind::number:
        return QString::number(page.pageNumber);
    }
    return {};
}

QString pageAccessibilityLabel(const PageData &page)
{
    switch (page.type.kind) {
    case PaginationKind::prev:
        return page.isDisabled ? QStringLiteral("Previous (disabled)")
                               : QStringLiteral("Previous Page");
    case PaginationKind::next:
        return page.isDisabled ? QStringLiteral("Next (disabled)") : QStringLiteral("Next Page");
    case PaginationKind::ellipsis:
        return QStringLiteral("More pages");
    case PaginationKind::number:
        // A selected page 7 just before a gap reads "Page 7... (current)".
        return QStringLiteral("Page %1%2%3")
            .arg(page.pageNumber)
            .arg(page.precedesBreak ? QStringLiteral("...") : QString())
            .arg(page.isSelected ? QStringLiteral(" (current)") : QString());
    }
    return {};
}

PageButtonColors pageButtonColors(const Theme &theme, const PageData &page)
{
    const Color background = page.isSelected ? theme.bgColor.accent.emphasis : Color::clear();
    // Tested first, so a disabled arrow or an ellipsis gets the disabled colour and not the one
    // for its kind.
    if (page.isDisabled || page.type.kind == PaginationKind::ellipsis) {
        return {theme.fgColor.disabled, background};
    }
    if (page.isSelected) {
        return {theme.fgColor.onEmphasis, background};
    }
    const bool arrow
        = page.type.kind == PaginationKind::prev || page.type.kind == PaginationKind::next;
    return {arrow ? theme.fgColor.accent : theme.fgColor.default_, background};
}

PaginationButton::PaginationButton(
    const PageData &page, std::function<void()> action, QWidget *parent)
    : Pressable(std::move(action), parent), AccessibleControl(this), data(page)
{
    setAccessibleName(pageAccessibilityLabel(page));
    setEnabled(!page.isDisabled && page.type.kind != PaginationKind::ellipsis);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize PaginationButton::sizeHint() const
{
    const SizeTokens &size = theme().size();
    const QFontMetricsF metrics(labelFont(theme()));
    double content = std::ceil(metrics.horizontalAdvance(pageLabel(data)));
    const bool arrow
        = data.type.kind == PaginationKind::prev || data.type.kind == PaginationKind::next;
    if (arrow) {
        content += theme().spacing().xxsmall + iconPoints(IconSize::small);
    } else {
        // Short labels are widened to the control size, so one-digit pages share the same width.
        content = qMax(content, double(size.control.medium.size));
    }
    const double padding = size.control.medium.paddingInline.condensed;
    return {int(std::ceil(content + 2 * padding)), int(size.control.medium.size)};
}

void PaginationButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme &t = theme();
    const PageButtonColors colors = pageButtonColors(t, data);
    const double radius = t.size().borderRadius.medium;
    Surface {colors.background, Color::clear(), 0, radius}.paint(painter, QRectF(rect()));
    const QFont font = labelFont(t);
    const QFontMetricsF metrics(font);
    const QString label = pageLabel(data);
    const double text = metrics.horizontalAdvance(label);
    const double icon = iconPoints(IconSize::small);
    const double gap = t.spacing().xxsmall;
    double x;
    painter.setFont(font);
    painter.setPen(colors.foreground.toQColor());
    if (data.type.kind == PaginationKind::prev) {
        // Icon, gap and text are centred as one group. The extra unit in the text's width leaves
        // slack for fractional advances.
        x = (width() - (icon + gap + text)) / 2;
        paintSymbol(painter, QRectF(x, (height() - icon) / 2, icon, icon),
            QStringLiteral("chevron.left"), icon, colors.foreground.toQColor());
        painter.drawText(QRectF(x + icon + gap, 0, text + 1, height()), Qt::AlignVCenter, label);
    } else if (data.type.kind == PaginationKind::next) {
        x = (width() - (icon + gap + text)) / 2;
        painter.drawText(QRectF(x, 0, text + 1, height()), Qt::AlignVCenter, label);
        paintSymbol(painter, QRectF(x + text + gap, (height() - icon) / 2, icon, icon),
            QStringLiteral("chevron.right"), icon, colors.foreground.toQColor());
    } else {
        painter.drawText(QRectF(rect()), Qt::AlignCenter, label);
    }
    paintFocusRing(painter, QRectF(rect()), radius);
}

Pagination::Pagination(
    int pageCount, int currentPage, std::function<void(int)> onPageChange, QWidget *parent)
    : ThemedWidget(parent)
    , row(new QHBoxLayout(this))
    , count(pageCount)
    , current(currentPage)
    , onPageChange(std::move(onPageChange))
{
    row->setContentsMargins(0, 0, 0, 0);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    rebuild();
}

Pagination &Pagination::marginPageCount(int value)
{
    margin = value;
    rebuild();
    return *this;
}

Pagination &Pagination::surroundingPageCount(int value)
{
    surrounding = value;
    rebuild();
    return *this;
}

Pagination &Pagination::showPages(bool on)
{
    pagesShown = on;
    rebuild();
    return *this;
}

Pagination &Pagination::setPage(int value)
{
    current = value;
    rebuild();
    return *this;
}

Pagination &Pagination::setPageCount(int value)
{
    count = value;
    rebuild();
    return *this;
}

void Pagination::themeChanged()
{
    // The buttons read the theme when they paint, so only the gap is set here.
    row->setSpacing(int(theme().spacing().xxsmall));
}

void Pagination::rebuild()
{
    row->setSpacing(int(theme().spacing().xxsmall));
    // A click may ask for a new page from inside the old button's own handler.
    for (PaginationButton *old : std::as_const(items)) {
        row->removeWidget(old);
        // Deletion waits for the event loop, so the old button must leave the row and the screen
        // now, or it would show beside the new ones.
        old->hide();
        old->deleteLater();
    }
    items.clear();
    for (const PageData &page : buildPages(count, current, margin, surrounding, pagesShown)) {
        const int target = page.pageNumber;
        auto *button = new PaginationButton(page, [this, target] {
            if (onPageChange) {
                onPageChange(target);
            }
        });
        // The layout makes the button a child of this widget, which therefore outlives the pointer
        // captured in the button's action.
        row->addWidget(button);
        items << button;
    }
}

} // namespace HUI
