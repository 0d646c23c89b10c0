#pragma once

#include "HaldenKit/Components/PageLayout.h"
#include "HaldenKit/Theme/ThemedWidget.h"

class QBoxLayout;
class QHBoxLayout;
class QScrollArea;

namespace HUI {

// The rule between regions: nothing, a thin borderColor.default line, or a spacing.small band
// of bgColor.inset with a thin line on both long edges. Across its axis it takes what is offered.
class PageLayoutDividerView : public ThemedWidget
{
    Q_OBJECT
public:
    PageLayoutDividerView(Qt::Orientation orientation, QWidget *parent = nullptr);

    void setStyle(PageLayoutDivider style);
    PageLayoutDivider style() const { return styleCase; }
    int thickness() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void themeChanged() override;

private:
    void apply();

    Qt::Orientation axis;
    PageLayoutDivider styleCase = PageLayoutDivider::none;
};

// A region hidden by hidden(true) takes no space and draws nothing.
class PageLayoutRegion : public ThemedWidget
{
    Q_OBJECT
public:
    using ThemedWidget::ThemedWidget;

    bool isRegionHidden() const { return regionHidden; }

protected:
    void setRegionHidden(bool hidden);
    void changeEvent(QEvent *event) override;
    void themeChanged() override { relayout(); }
    virtual void relayout() = 0;

private:
    bool regionHidden = false;
};

// A full-width band at the top (rule below) or bottom (rule above) of a page; its content sits
// at the top-leading corner, inset by the padding.
class PageLayoutBand : public PageLayoutRegion
{
    Q_OBJECT
public:
    PageLayoutBand(QWidget *content, bool ruleBelow, QWidget *parent = nullptr);

    PageLayoutBand &padding(PageLayoutSpacing spacing);
    PageLayoutBand &divider(PageLayoutDivider style);
    PageLayoutBand &hidden(bool hidden);

    PageLayoutDividerView *dividerView() const { return rule; }
    QWidget *content() const { return child; }

protected:
    void relayout() override;

private:
    QWidget *child;
    QWidget *holder;
    PageLayoutDividerView *rule;
    PageLayoutSpacing paddingCase = PageLayoutSpacing::none;
};

class PageLayoutHeader : public PageLayoutBand
{
    Q_OBJECT
public:
    explicit PageLayoutHeader(QWidget *content, QWidget *parent = nullptr)
        : PageLayoutBand(content, true, parent)
    {
    }
};

class PageLayoutFooter : public PageLayoutBand
{
    Q_OBJECT
public:
    explicit PageLayoutFooter(QWidget *content, QWidget *parent = nullptr)
        : PageLayoutBand(content, false, parent)
    {
    }
};

// The main column: the content inset by the padding, at most the width's cap, centred in the
// width offered.
class PageLayoutContent : public PageLayoutRegion
{
    Q_OBJECT
public:
    explicit PageLayoutContent(QWidget *content, QWidget *parent = nullptr);

    using QWidget::width;
    PageLayoutContent &width(PageContentWidth width);
    PageLayoutContent &padding(PageLayoutSpacing spacing);
    PageLayoutContent &hidden(bool hidden);

    QWidget *column() const { return columnWidget; }

protected:
    void relayout() override;

private:
    QWidget *columnWidget;
    PageContentWidth widthCase = PageContentWidth::full;
    PageLayoutSpacing paddingCase = PageLayoutSpacing::none;
};

// A side pane exactly its width class wide, scrolling vertically on bgColor.default, with its
// divider beside it towards the content (its thickness adds to the pane's width).
class PageLayoutPane : public PageLayoutRegion
{
    Q_OBJECT
public:
    explicit PageLayoutPane(QWidget *content, QWidget *parent = nullptr);

    PageLayoutPane &position(PanePosition position);
    using QWidget::width;
    PageLayoutPane &width(PaneWidth width);
    PageLayoutPane &padding(PageLayoutSpacing spacing);
    PageLayoutPane &divider(PageLayoutDivider style);
    // Kept; the pane scrolls with its own content either way.
    PageLayoutPane &sticky(bool on);
    PageLayoutPane &hidden(bool hidden);

    bool isSticky() const { return stickyValue; }
    QScrollArea *scrollArea() const { return scroller; }
    PageLayoutDividerView *dividerView() const { return rule; }

protected:
    void relayout() override;

private:
    QHBoxLayout *row;
    QScrollArea *scroller;
    QWidget *padded;
    PageLayoutDividerView *rule;
    PanePosition positionCase = PanePosition::end;
    PaneWidth widthCase = PaneWidth::medium;
    PageLayoutSpacing paddingCase = PageLayoutSpacing::none;
    bool stickyValue = false;
};

// Content and panes side by side, the column gap apart, taking all the room offered.
class PageLayoutContainer : public ThemedWidget
{
    Q_OBJECT
public:
    explicit PageLayoutContainer(QWidget *parent = nullptr);

    PageLayoutContainer &addWidget(QWidget *widget);
    PageLayoutContainer &columnGap(PageLayoutSpacing spacing);

protected:
    void themeChanged() override;

private:
    QHBoxLayout *row;
    PageLayoutSpacing gapCase = PageLayoutSpacing::normal;
};

} // namespace HUI
