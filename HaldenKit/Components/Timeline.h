#pragma once

#include "HaldenKit/Theme/ThemeClient.h"

#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace HUI {

enum class TimelineVariant { default_, success, danger, attention, accent };

Color timelineBadgeBackground(TimelineVariant variant, const Theme &theme);
Color timelineBadgeForeground(TimelineVariant variant, const Theme &theme);

struct TimelineItemGeometry
{
    double badgeAreaWidth;
    double badgeSize;
    double badgeLeftOffset;
    double condensedMargin; // above and below the badge, condensed only
    double contentTopPadding;
    double verticalPadding;
    double leftMargin;
    double lineWidth;
    double ringWidth;
    double iconSize;
};
TimelineItemGeometry timelineItemGeometry(bool condensed, const Theme &theme);

// One event: a badge column (a muted line under a round badge) beside the content, which draws
// in bodyMedium and fgColor.muted when given as a string.
class TimelineItem
    : public QWidget
    , public ThemeClient
{
    Q_OBJECT
public:
    // Takes ownership of content and badge (a custom view in the badge's square).
    explicit TimelineItem(QWidget *content, QWidget *badge = nullptr, QWidget *parent = nullptr);
    explicit TimelineItem(const QString &text, QWidget *parent = nullptr);

    TimelineItem &condensed(bool isCondensed = true);
    TimelineItem &variant(TimelineVariant variant);
    TimelineItem &icon(const QString &symbolName);
    void setClipSidebar(bool clip) { clipSidebar = clip; }

    TimelineItemGeometry geometry_() const { return timelineItemGeometry(isCondensed, theme()); }
    // The badge's square, in this widget's coordinates.
    QRectF badgeRect() const;
    // The line's strip, in this widget's coordinates.
    QRectF lineRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void themeChanged() override { relayout(); }

private:
    void relayout();

    QWidget *customBadge = nullptr;
    class Text *text = nullptr;
    QVBoxLayout *column;
    bool isCondensed = false;
    TimelineVariant variantCase = TimelineVariant::default_;
    std::optional<QString> iconName;
    bool clipSidebar = false;
};

// A thick rule marking a break; it gives 16 of its 20 points back to what follows.
class TimelineBreak
    : public QWidget
    , public ThemeClient
{
    Q_OBJECT
public:
    explicit TimelineBreak(QWidget *parent = nullptr);
    double breakHeight() const;
    double negativeBottomMargin() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A vertical sequence of items and breaks. Its own layout lets the item after a break overlap
// the break's lower part.
class Timeline
    : public QWidget
    , public ThemeClient
{
    Q_OBJECT
public:
    // Takes ownership of the entries.
    explicit Timeline(const QList<QWidget *> &entries, QWidget *parent = nullptr);
    Timeline &clipSidebar(bool clip = true);
    bool clipsSidebar() const { return clip; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    int place(int width, bool apply) const;

    QList<QWidget *> entries;
    bool clip = false;
};

} // namespace HUI
