#pragma once

#include "app/recorder/TranscriptSections.h"

#include "HaldenKit/Theme/ThemeClient.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QSet>
#include <QUuid>

#include <functional>

#include <optional>
#include <vector>

namespace HUI {
class IconButton;
}

// The history's scroll view: paints day headers (the current one pinned at the top), one card
// per transcript and the "Load more" row, with no widget per row, so ten thousand items scroll
// as smoothly as fifteen. One real cluster of actions (copy, retry, "…") sits on the hovered
// card, else on the current one while the list has the focus.
class TranscriptHistoryList
    : public QAbstractScrollArea
    , public HUI::ThemeClient
{
    Q_OBJECT
public:
    explicit TranscriptHistoryList(QWidget *parent = nullptr);

    void setSections(std::vector<TranscriptSection> sections, bool hasMore);
    void setRetrying(const QSet<QUuid> &ids);

    int rowCount() const { return int(rows.size()); }
    const TranscriptItem &item(int row) const;
    int currentRow() const { return current; }
    void setCurrentRow(int row);
    // The card the actions apply to: hovered, else the current one while focused; -1: none.
    int actionRow() const;
    QWidget *actionCluster() const { return cluster; }
    HUI::IconButton *retryButton() const { return retry; }
    // The "…" of the action row: made by the factory for each item the cluster moves to.
    void setMenuFactory(std::function<QWidget *(const TranscriptItem &item)> factory);
    QWidget *menuWidget() const { return menu; }
    // While its menu is open the cluster stays on its card, whatever the pointer does.
    void holdActions(bool hold);
    // In viewport coordinates; empty when not laid out.
    QRect cardRect(int row) const;
    QRect loadMoreRect() const;
    int contentHeight() const { return totalHeight; }
    QStringList headerTitles() const;

signals:
    void loadMoreRequested();
    void copyRequested(const TranscriptItem &item);
    void retryRequested(const TranscriptItem &item);
    void deleteRequested(const TranscriptItem &item);
    // The Menu key on the current card: the owner opens its menu.
    void menuKeyPressed(const TranscriptItem &item);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void themeChanged() override;

private:
    enum class Kind { header, row, loadMore };
    struct Entry
    {
        Kind kind;
        int index; // section for headers, row for rows
        int top;
        int height;
    };
    struct CachedHeight
    {
        int width;
        int height;
        qsizetype textLength;
        size_t textHash;
        bool retrying;
    };

    void relayout();
    int rowHeight(const TranscriptItem &item, int width);
    int headerHeight() const;
    int firstEntryAt(int y) const;
    // The row whose card holds the viewport point; -1: none.
    int rowAtPoint(const QPoint &point) const;
    int entryOfRow(int row) const;
    void placeCluster();
    void setHovered(int row);
    void ensureVisible(int row);
    void paintHeader(QPainter &painter, const QString &title, int top) const;
    void paintCard(QPainter &painter, int row, const QRect &card) const;
    void paintLoadMore(QPainter &painter, const QRect &area) const;
    void noteLoadMoreShown(bool shown);
    QString factsLine(const TranscriptItem &item) const;

    std::vector<TranscriptSection> sections;
    std::vector<TranscriptItem> rows;
    std::vector<int> rowSection;
    std::vector<Entry> entries;
    std::vector<int> sectionHeaders;
    QHash<QUuid, CachedHeight> heights;
    QSet<QUuid> retrying;
    bool hasMore = false;
    bool loadMoreWasShown = false;
    int totalHeight = 0;
    int hovered = -1;
    int current = -1;
    QWidget *cluster;
    HUI::IconButton *copy;
    HUI::IconButton *retry;
    QWidget *menu = nullptr;
    QUuid menuItem;
    bool held = false;
    int heldRow = -1;
    std::function<QWidget *(const TranscriptItem &)> menuFactory;
};
