/*
 * Paints a scrolling list of transcripts grouped in sections, without a widget per row.
 * setSections flattens the sections into rows, relayout turns them into entries with a top and
 * height in content coordinates, and painting and hit testing work from those entries and the
 * scroll bar's value. One small widget of buttons, the cluster, is moved onto the card that
 * actionRow picks, so a change of hover, focus, current row, scroll position or layout must be
 * followed by placeCluster. Row heights are cached by item id; the measuring in rowHeight and the
 * drawing in paintCard have to agree.
 */
#include "app/recorder/TranscriptHistoryList.h"

#include "HaldenKit/Components/AccessibleRole.h"
#include "HaldenKit/Components/IconButton.h"
#include "HaldenKit/Components/PreparedText.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace {

QFont smallFont(const Theme &theme)
{
    return theme.typography().bodySmall().font();
}

QFont textFont(const Theme &theme)
{
    return theme.typography().bodyMedium().font();
}

// Made with an empty action and no parent: the constructor sets the action later, and adding the
// button to the cluster's layout gives it its owner.
HUI::IconButton *clusterButton(const QString &symbol, const QString &label)
{
    auto *button = new HUI::IconButton(symbol, label, {});
    button->variant(HUI::ButtonVariant::invisible).size(HUI::ButtonSize::small);
    return button;
}

constexpr int wheelStep = 40; // three lines per wheel notch: 120 px

constexpr int bodyFlags = Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop;

// A transcript laid out once at its width, for its height and its paint: the Home pane is built
// afresh on each visit, and measuring its rows again was most of the cost of showing it.
std::shared_ptr<const HUI::PreparedText> preparedBody(
    const QFont &font, int width, const QString &text)
{
    return HUI::PreparedText::get(text, font, width, bodyFlags);
}

} // namespace

TranscriptHistoryList::TranscriptHistoryList(QWidget *parent)
    : QAbstractScrollArea(parent)
    , ThemeClient(this)
    , cluster(new QWidget(viewport()))
    , copy(clusterButton(QStringLiteral("doc.on.doc"), QStringLiteral("Copy transcript")))
    , retry(clusterButton(QStringLiteral("arrow.clockwise"), QStringLiteral("Retry transcription")))
{
    setObjectName(QStringLiteral("transcriptHistoryList"));
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    verticalScrollBar()->setSingleStep(wheelStep);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setAccessibleName(QStringLiteral("Transcript history"));
    // A scroll area to Qt, a list of transcripts to the user: its rows take the arrows.
    HUI::setAccessibleRole(this, QAccessible::List);

    auto *row = new QHBoxLayout(cluster);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(int(theme().spacing().xsmall));
    row->addWidget(copy);
    row->addWidget(retry);
    cluster->hide();
    // Resolves the item when the button is clicked, not when it was placed, and returns a copy, so
    // a slot that replaces the list does not pull the item away from under the signal.
    const auto actionItem = [this]() -> std::optional<TranscriptItem> {
        const int row = actionRow();
        if (row < 0) {
            return std::nullopt;
        }
        return rows[std::size_t(row)];
    };
    copy->setAction([this, actionItem] {
        if (const auto item = actionItem()) {
            emit copyRequested(*item);
        }
    });
    retry->setAction([this, actionItem] {
        if (const auto item = actionItem()) {
            emit retryRequested(*item);
        }
    });
}

void TranscriptHistoryList::setSections(std::vector<TranscriptSection> next, bool more_)
{
    // Remembered by id, because the new list may hold the same transcript at another index; if it
    // is gone, there is no current row.
    const std::optional<QUuid> currentId
        = current >= 0 ? std::optional(rows[std::size_t(current)].id) : std::nullopt;
    sections = std::move(next);
    hasMore = more_;
    rows.clear();
    rowSection.clear();
    for (std::size_t s = 0; s < sections.size(); ++s) {
        for (const TranscriptItem &item : sections[s].items) {
            rows.push_back(item);
            rowSection.push_back(int(s));
        }
    }
    current = -1;
    if (currentId) {
        const auto found = std::find_if(rows.begin(), rows.end(),
            [&](const TranscriptItem &each) { return each.id == *currentId; });
        if (found != rows.end()) {
            current = int(found - rows.begin());
        }
    }
    // Hover is kept by index and capped at the last row; with an empty list this gives -1, which
    // means none.
    hovered = std::min(hovered, int(rows.size()) - 1);
    // A Load more row that is still in view after a page arrived counts as a new appearance and
    // asks for the next page.
    loadMoreWasShown = false;
    relayout();
}

void TranscriptHistoryList::setMenuFactory(
    std::function<QWidget *(const TranscriptItem &item)> factory)
{
    menuFactory = std::move(factory);
    delete menu;
    menu = nullptr;
    placeCluster();
}

void TranscriptHistoryList::setRetrying(const QSet<QUuid> &ids)
{
    retrying = ids;
    relayout();
}

const TranscriptItem &TranscriptHistoryList::item(int row) const
{
    return rows.at(std::size_t(row));
}

void TranscriptHistoryList::setCurrentRow(int row)
{
    if (rows.empty()) {
        current = -1;
        return;
    }
    // Clamping lets the key handler pass row - 1 or a whole page too far without checking the
    // ends.
    current = std::clamp(row, 0, int(rows.size()) - 1);
    // Scrolled first, because the cluster is placed by the scroll position.
    ensureVisible(current);
    placeCluster();
    viewport()->update();
}

int TranscriptHistoryList::actionRow() const
{
    // The menu that the cluster anchors stays on its card while the pointer and the focus
    // move into it.
    if (held && heldRow >= 0 && heldRow < int(rows.size())) {
        return heldRow;
    }
    // The pointer wins over the keyboard. Focus on one of the cluster's own buttons counts as
    // well, otherwise tabbing to a button would hide it.
    if (hovered >= 0) {
        return hovered;
    }
    return hasFocus() || cluster->isAncestorOf(focusWidget()) ? current : -1;
}

int TranscriptHistoryList::headerHeight() const
{
    const int small = int(theme().spacing().small);
    return QFontMetrics(smallFont(theme())).height() + 2 * small;
}

int TranscriptHistoryList::rowHeight(const TranscriptItem &item, int width)
{
    const bool busy = retrying.contains(item.id);
    // The id alone does not prove the cached height right: the width, the retry state or the text
    // may have changed since. Length and hash stand in for the text, which spares keeping a copy.
    const size_t hash = qHash(item.transcriptionText);
    const auto found = heights.constFind(item.id);
    if (found != heights.constEnd() && found->width == width && found->retrying == busy
        && found->textLength == item.transcriptionText.size() && found->textHash == hash) {
        return found->height;
    }
    const auto &spacing = theme().spacing();
    const int medium = int(spacing.medium);
    const int small = int(spacing.small);
    const int cardWidth = width - 2 * int(spacing.large);
    // The same width as the body rectangle in paintCard; another width would wrap the text
    // differently from what was measured. The 1 guards against a viewport narrower than the
    // margins.
    const int textWidth = std::max(1, cardWidth - 2 * medium);
    const QFontMetrics text(textFont(theme()));
    const int firstLine
        = std::max(QFontMetrics(smallFont(theme())).height(), cluster->sizeHint().height());
    const int body = busy ? 2 * text.height() + int(spacing.xsmall)
                          : preparedBody(textFont(theme()), textWidth, item.transcriptionText)
                                ->boundingRect(QRect(0, 0, textWidth, INT_MAX))
                                .height();
    // Outer gap, padding, facts line, gap, body, padding, outer gap. With small 4, medium 8, a
    // facts line of 24 and a body of 40 this is 4 + 8 + 24 + 4 + 40 + 8 + 4 = 92; cardRect takes
    // off 2 * 4, paintCard 2 * 8 and then 24 + 4, which leaves 40 for the body again.
    const int height
        = small + medium + firstLine + small + std::max(body, text.height()) + medium + small;
    heights.insert(item.id, {width, height, item.transcriptionText.size(), hash, busy});
    return height;
}

void TranscriptHistoryList::relayout()
{
    // Entries follow each other without gaps, in rising order; the binary search in firstEntryAt
    // depends on it. The spaces between cards are part of the row entries.
    entries.clear();
    sectionHeaders.clear();
    const int width = viewport()->width();
    int y = int(theme().spacing().small);
    const int header = headerHeight();
    int row = 0;
    for (std::size_t s = 0; s < sections.size(); ++s) {
        sectionHeaders.push_back(int(entries.size()));
        entries.push_back({Kind::header, int(s), y, header});
        y += header;
        for (qsizetype i = 0; i < sections[s].items.size(); ++i, ++row) {
            const int height = rowHeight(rows[std::size_t(row)], width);
            entries.push_back({Kind::row, row, y, height});
            y += height;
        }
    }
    if (hasMore) {
        const int medium = int(theme().spacing().medium);
        const int height = 2 * medium + copy->sizeHint().height();
        entries.push_back({Kind::loadMore, 0, y, height});
        y += height;
    }
    totalHeight = y;
    // Set once the entries are complete: a new range can move the value, which calls
    // scrollContentsBy, or show the scroll bar, which resizes the viewport and runs relayout again
    // through resizeEvent.
    verticalScrollBar()->setRange(0, std::max(0, totalHeight - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    placeCluster();
    viewport()->update();
}

int TranscriptHistoryList::firstEntryAt(int y) const
{
    // Finds the first entry whose bottom lies below y. With entries at 8 to 38 and 38 to 122, y =
    // 37 gives the first and y = 38 the second; y above the first entry also gives the first, and
    // y past the last gives -1.
    const auto found = std::upper_bound(entries.begin(), entries.end(), y,
        [](int value, const Entry &entry) { return value < entry.top + entry.height; });
    return found == entries.end() ? -1 : int(found - entries.begin());
}

int TranscriptHistoryList::entryOfRow(int row) const
{
    // Rows and headers interleave in order: the row's entry lies at row + its section + 1.
    if (row < 0 || row >= int(rows.size())) {
        return -1;
    }
    // Two sections of 2 and 3 items: row 3 is in section 1, so its entry is 3 + 1 + 1 = 5, after
    // two headers and three rows.
    return row + rowSection[std::size_t(row)] + 1;
}

// In viewport coordinates, and smaller than the entry by the gaps around the card. Empty for a row
// that does not exist.
QRect TranscriptHistoryList::cardRect(int row) const
{
    const int index = entryOfRow(row);
    if (index < 0 || index >= int(entries.size())) {
        return {};
    }
    const Entry &entry = entries[std::size_t(index)];
    const auto &spacing = theme().spacing();
    const int large = int(spacing.large);
    const int small = int(spacing.small);
    const int offset = verticalScrollBar()->value();
    return {large, entry.top + small - offset, viewport()->width() - 2 * large,
        entry.height - 2 * small};
}

QRect TranscriptHistoryList::loadMoreRect() const
{
    if (!hasMore || entries.empty()) {
        return {};
    }
    // relayout appends the Load more entry last, so it is the back one here. Without it the
    // rectangle above is empty and contains no point, so callers need no check of their own.
    const Entry &entry = entries.back();
    return {0, entry.top - verticalScrollBar()->value(), viewport()->width(), entry.height};
}

QStringList TranscriptHistoryList::headerTitles() const
{
    QStringList titles;
    for (const TranscriptSection &section : sections) {
        titles << section.title;
    }
    return titles;
}

void TranscriptHistoryList::placeCluster()
{
    const int row = actionRow();
    const QRect card = row >= 0 ? cardRect(row) : QRect();
    if (card.isEmpty() || !card.intersects(viewport()->rect())) {
        cluster->hide();
        return;
    }
    const auto &spacing = theme().spacing();
    const int medium = int(spacing.medium);
    const QSize size = cluster->sizeHint();
    const int firstLine = std::max(QFontMetrics(smallFont(theme())).height(), size.height());
    cluster->setGeometry(card.right() + 1 - medium - size.width(),
        card.top() + medium + (firstLine - size.height()) / 2, size.width(), size.height());
    const TranscriptItem &shown = rows[std::size_t(row)];
    retry->setEnabled(!retrying.contains(shown.id));
    // The menu belongs to one item, so it is rebuilt when the cluster moves to another transcript
    // and survives scrolling and repeated calls.
    if (menuFactory && (!menu || menuItem != shown.id)) {
        // A menu replaced while open never reports its close.
        held = false;
        heldRow = -1;
        delete menu;
        menu = menuFactory(shown);
        menuItem = shown.id;
        cluster->layout()->addWidget(menu);
    }
    const QSize fitted = cluster->sizeHint();
    if (fitted != size) {
        cluster->setGeometry(card.right() + 1 - medium - fitted.width(),
            card.top() + medium + (firstLine - fitted.height()) / 2, fitted.width(),
            fitted.height());
    }
    cluster->show();
    cluster->raise();
}

void TranscriptHistoryList::holdActions(bool hold)
{
    if (hold == held) {
        return;
    }
    if (hold) {
        heldRow = actionRow();
        held = true;
        return;
    }
    held = false;
    heldRow = -1;
    // The pointer may have left the card while the menu was open: hover follows it again.
    hovered = rowAtPoint(viewport()->mapFromGlobal(QCursor::pos()));
    if (!viewport()->underMouse() && !cluster->underMouse()) {
        hovered = -1;
    }
    placeCluster();
    viewport()->update();
}

int TranscriptHistoryList::rowAtPoint(const QPoint &point) const
{
    if (!viewport()->rect().contains(point)) {
        return -1;
    }
    const int index = firstEntryAt(point.y() + verticalScrollBar()->value());
    // The entry also spans the gaps above and below the card, so the card itself is tested too.
    if (index >= 0 && entries[std::size_t(index)].kind == Kind::row
        && cardRect(entries[std::size_t(index)].index).contains(point)) {
        return entries[std::size_t(index)].index;
    }
    return -1;
}

void TranscriptHistoryList::setHovered(int row)
{
    if (row == hovered || held) {
        return;
    }
    hovered = row;
    placeCluster();
    viewport()->update();
}

void TranscriptHistoryList::ensureVisible(int row)
{
    const int index = entryOfRow(row);
    if (index < 0) {
        return;
    }
    const Entry &entry = entries[std::size_t(index)];
    QScrollBar *bar = verticalScrollBar();
    // The pinned header covers the top of the view.
    const int header = headerHeight();
    // With an entry at 100 and a header of 30 the value becomes 70, which puts the row's top at
    // 30, just under the pinned header.
    if (entry.top - header < bar->value()) {
        bar->setValue(entry.top - header);
    } else if (entry.top + entry.height > bar->value() + viewport()->height()) {
        bar->setValue(entry.top + entry.height - viewport()->height());
    }
}

QString TranscriptHistoryList::factsLine(const TranscriptItem &item) const
{
    QStringList parts {QLocale().toString(item.date.toLocalTime().time(), QLocale::ShortFormat)};
    if (const auto duration = item.formattedDuration()) {
        parts << *duration;
    }
    if (item.wordCount && *item.wordCount >= 1) {
        parts << QString::number(*item.wordCount) + QStringLiteral(" words");
    }
    if (item.focusedApp) {
        parts << *item.focusedApp;
    }
    return parts.join(QStringLiteral(" • "));
}

void TranscriptHistoryList::paintHeader(QPainter &painter, const QString &title, int top) const
{
    const auto &spacing = theme().spacing();
    const QRect area(0, top, viewport()->width(), headerHeight());
    // Filled across the whole width, since a pinned header is drawn over cards that scroll beneath
    // it.
    painter.fillRect(area, theme().bgColor.default_.toQColor());
    QFont font = smallFont(theme());
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(theme().fgColor.muted.toQColor());
    painter.drawText(area.adjusted(int(spacing.large), 0, -int(spacing.large), 0),
        Qt::AlignLeft | Qt::AlignVCenter, title.toUpper());
}

void TranscriptHistoryList::paintCard(QPainter &painter, int row, const QRect &card) const
{
    const TranscriptItem &item = rows[std::size_t(row)];
    const auto &spacing = theme().spacing();
    const double radius = theme().size().borderRadius.medium;
    const double line = theme().size().borderWidth.thin;
    QColor fill = theme().bgColor.inset.toQColor();
    if (row != hovered) {
        fill.setAlphaF(fill.alphaF() * 0.8);
    }
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF shape = QRectF(card).adjusted(line / 2, line / 2, -line / 2, -line / 2);
    painter.setPen(QPen(theme().borderColor.default_.toQColor(), line));
    painter.setBrush(fill);
    painter.drawRoundedRect(shape, radius, radius);
    if (row == current && hasFocus()) {
        painter.setPen(QPen(theme().borderColor.accent.emphasis.toQColor(), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(card).adjusted(1, 1, -1, -1), radius, radius);
    }
    painter.setRenderHint(QPainter::Antialiasing, false);

    const int medium = int(spacing.medium);
    const QFontMetrics smallMetrics(smallFont(theme()));
    const int firstLine = std::max(smallMetrics.height(), cluster->sizeHint().height());
    const QRect inner = card.adjusted(medium, medium, -medium, -medium);
    painter.setFont(smallFont(theme()));
    painter.setPen(theme().fgColor.muted.toQColor());
    // The facts end before the cluster when it sits on this card, and are elided there rather than
    // run under the buttons. The two can be compared because both are in viewport coordinates.
    const int factsRight = row == actionRow() && cluster->isVisible()
        ? cluster->geometry().left() - int(spacing.small)
        : inner.right();
    const QRect facts(inner.left(), inner.top(), factsRight - inner.left(), firstLine);
    painter.drawText(facts, Qt::AlignLeft | Qt::AlignVCenter,
        smallMetrics.elidedText(factsLine(item), Qt::ElideRight, facts.width()));

    const QRect body(inner.left(), inner.top() + firstLine + int(spacing.small), inner.width(),
        inner.bottom() - (inner.top() + firstLine + int(spacing.small)) + 1);
    if (retrying.contains(item.id)) {
        // The skeleton of two lines while the text is transcribed again.
        const int lineHeight = QFontMetrics(textFont(theme())).height();
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme().bgColor.neutral.muted.toQColor());
        // Two lines and an xsmall gap, as rowHeight reserves for a retrying row.
        painter.drawRoundedRect(QRect(body.left(), body.top() + 2, body.width(), lineHeight - 4),
            radius / 2, radius / 2);
        painter.drawRoundedRect(
            QRect(body.left(), body.top() + lineHeight + int(spacing.xsmall) + 2,
                body.width() * 2 / 3, lineHeight - 4),
            radius / 2, radius / 2);
        return;
    }
    painter.setFont(textFont(theme()));
    painter.setPen(theme().fgColor.default_.toQColor());
    // Drawn as drawText draws, which never reads markup: a "<b>" in a transcript stays literal.
    preparedBody(textFont(theme()), body.width(), item.transcriptionText)->draw(painter, body);
}

void TranscriptHistoryList::paintLoadMore(QPainter &painter, const QRect &area) const
{
    painter.setFont(theme().typography().bodySmall().font());
    painter.setPen(theme().fgColor.accent.toQColor());
    painter.drawText(area, Qt::AlignCenter, QStringLiteral("Load more"));
}

void TranscriptHistoryList::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), theme().bgColor.default_.toQColor());
    const int offset = verticalScrollBar()->value();
    const int bottom = offset + viewport()->height();
    bool loadMoreShown = false;
    // Starts at the first entry in view and stops at the first one below it, so the painting
    // depends on what is visible and not on the length of the list.
    for (int i = std::max(0, firstEntryAt(offset)); i >= 0 && i < int(entries.size()); ++i) {
        const Entry &entry = entries[std::size_t(i)];
        if (entry.top >= bottom) {
            break;
        }
        switch (entry.kind) {
        case Kind::header:
            paintHeader(painter, sections[std::size_t(entry.index)].title, entry.top - offset);
            break;
        case Kind::row:
            paintCard(painter, entry.index, cardRect(entry.index));
            break;
        case Kind::loadMore:
            paintLoadMore(painter, loadMoreRect());
            loadMoreShown = true;
            break;
        }
    }
    // The header of the section at the top stays pinned until the next one pushes it away.
    const int top = firstEntryAt(offset);
    if (top >= 0 && !sections.empty()) {
        const Entry &entry = entries[std::size_t(top)];
        const int section = entry.kind == Kind::header ? entry.index
            : entry.kind == Kind::row                  ? rowSection[std::size_t(entry.index)]
                                                       : int(sections.size()) - 1;
        if (entries[std::size_t(sectionHeaders[std::size_t(section)])].top < offset) {
            int pinned = 0;
            if (std::size_t(section) + 1 < sections.size()) {
                const int next = entries[std::size_t(sectionHeaders[std::size_t(section) + 1])].top;
                // With headers 30 high, the next one at 120 and an offset of 100, this is 120 -
                // 100 - 30 = -10: the pinned header ends at 20, exactly where the next begins.
                pinned = std::min(0, next - offset - headerHeight());
            }
            paintHeader(painter, sections[std::size_t(section)].title, pinned);
        }
    }
    noteLoadMoreShown(loadMoreShown);
}

void TranscriptHistoryList::noteLoadMoreShown(bool shown)
{
    // Scrolled into view loads one page per appearance.
    if (shown && !loadMoreWasShown) {
        // Deferred to the event loop, because this runs inside paintEvent, where a slot must not
        // lay out the list again or move child widgets; hasMore is asked again since the list may
        // have changed by then.
        QTimer::singleShot(0, this, [this] {
            if (hasMore) {
                emit loadMoreRequested();
            }
        });
    }
    loadMoreWasShown = shown;
}

void TranscriptHistoryList::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void TranscriptHistoryList::scrollContentsBy(int, int)
{
    // Nothing is shifted on screen: everything is drawn from the scroll value, and the pinned
    // header does not move with the rows, so the whole view is repainted.
    placeCluster();
    viewport()->update();
}

void TranscriptHistoryList::mouseMoveEvent(QMouseEvent *event)
{
    setHovered(rowAtPoint(event->position().toPoint()));
    QAbstractScrollArea::mouseMoveEvent(event);
}

void TranscriptHistoryList::mousePressEvent(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    if (loadMoreRect().contains(point)) {
        emit loadMoreRequested();
        return;
    }
    const int index = firstEntryAt(point.y() + verticalScrollBar()->value());
    if (index >= 0 && entries[std::size_t(index)].kind == Kind::row) {
        // Set before the focus: focusInEvent picks row 0 when there is no current row.
        current = entries[std::size_t(index)].index;
        setFocus(Qt::MouseFocusReason);
        viewport()->update();
    }
}

void TranscriptHistoryList::leaveEvent(QEvent *event)
{
    setHovered(-1);
    QAbstractScrollArea::leaveEvent(event);
}

bool TranscriptHistoryList::viewportEvent(QEvent *event)
{
    // The pointer can leave the viewport without leaving this widget, for instance onto the scroll
    // bar. Moving onto the cluster sends no leave, since it is a child of the viewport, so the
    // buttons stay.
    if (event->type() == QEvent::Leave) {
        setHovered(-1);
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void TranscriptHistoryList::keyPressEvent(QKeyEvent *event)
{
    if (rows.empty()) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    // Copy and paging work from the first row when none is current; Delete and Menu need a current
    // row.
    const int row = std::max(current, 0);
    if (event->matches(QKeySequence::Copy)) {
        emit copyRequested(rows[std::size_t(row)]);
        return;
    }
    // A viewport of 600 and a current card of 84 make a page of 7 rows; the inner max avoids
    // dividing by an empty card's 0, the outer one moves at least one row.
    const int perPage = [&] {
        const QRect card = cardRect(row);
        return std::max(1, viewport()->height() / std::max(1, card.height()));
    }();
    switch (event->key()) {
    case Qt::Key_Up:
        setCurrentRow(current < 0 ? 0 : current - 1);
        break;
    case Qt::Key_Down:
        setCurrentRow(current < 0 ? 0 : current + 1);
        break;
    case Qt::Key_PageUp:
        setCurrentRow(row - perPage);
        break;
    case Qt::Key_PageDown:
        setCurrentRow(row + perPage);
        break;
    case Qt::Key_Home:
        setCurrentRow(0);
        break;
    case Qt::Key_End:
        setCurrentRow(int(rows.size()) - 1);
        break;
    case Qt::Key_Delete:
        if (current >= 0) {
            emit deleteRequested(rows[std::size_t(current)]);
        }
        break;
    case Qt::Key_Menu:
        if (current >= 0) {
            // Cleared before the signal, so that the cluster and its menu already sit on the
            // current card when the slot runs, unless the actions are held.
            hovered = -1;
            placeCluster();
            emit menuKeyPressed(rows[std::size_t(current)]);
        }
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    // The keyboard takes over from the pointer: with no hovered row, actionRow falls back to the
    // current one. Keys not handled here return earlier and leave the hover alone.
    hovered = -1;
    placeCluster();
}

void TranscriptHistoryList::focusInEvent(QFocusEvent *event)
{
    if (current < 0 && !rows.empty()) {
        current = 0;
    }
    placeCluster();
    viewport()->update();
    QAbstractScrollArea::focusInEvent(event);
}

void TranscriptHistoryList::focusOutEvent(QFocusEvent *event)
{
    placeCluster();
    viewport()->update();
    QAbstractScrollArea::focusOutEvent(event);
}

void TranscriptHistoryList::themeChanged()
{
    // The cached heights come from the old fonts and spacings, and the cache check does not cover
    // those.
    heights.clear();
    relayout();
}
