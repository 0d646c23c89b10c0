#pragma once

#include "HaldenKit/Theme/ThemedWidget.h"

#include <functional>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace HUI {

class Divider;
class Heading;
class TrafficLights;

enum class SplitPanePosition { start, end };
enum class SplitPaneWidth { small, medium, large };
enum class SplitLayoutPadding { none, condensed, normal };
enum class SplitDivider { none, line };

// 256 and 400 fixed, medium the size table's overlay.width.small (320).
double splitPaneWidthValue(const Theme &theme, SplitPaneWidth width);
// The same inset on all four edges: 0, spacing.small, spacing.medium.
int splitLayoutPaddingValue(const Theme &theme, SplitLayoutPadding padding);
// A fixed maximum wins; else the explicit minimum or the width class, raised to what the
// content asks for (the column never squeezes its content or scrolls sideways).
int splitPaneWidth(const Theme &theme, SplitPaneWidth width, std::optional<double> minWidth,
    std::optional<double> maxWidth, int contentWidth);

// The title bar of a split page: a 144-wide slot (window buttons or nothing), the small
// heading 16 after it, inset 8, on bgColor.default. In a frameless window, dragging its empty
// part moves the window and a double-click maximises or restores it.
class SplitPageTitleBar : public ThemedWidget
{
    Q_OBJECT
public:
    explicit SplitPageTitleBar(QWidget *parent = nullptr);

    void setTrafficLights(std::function<void()> onClose, std::function<void()> onMinimize,
        std::function<void()> onMaximize);
    void setTitle(const QString &title);
    TrafficLights *trafficLights() const { return lights; }
    Heading *title() const { return heading; }
    QWidget *buttonArea() const { return buttonSlot; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void themeChanged() override;

private:
    bool frameless() const;

    QWidget *buttonSlot;
    TrafficLights *lights = nullptr;
    Heading *heading = nullptr;
};

// A whole window page: an optional title bar with its 1-px rule, then the content.
//
//     auto *page = new HUI::SplitPageLayout(row);
//     page->withTrafficLights([=] { close(); }, [=] { showMinimized(); }, [=] { toggle(); })
//         .withTitleBar(tr("Settings"));
class SplitPageLayout : public ThemedWidget
{
    Q_OBJECT
public:
    explicit SplitPageLayout(QWidget *content, QWidget *parent = nullptr);

    SplitPageLayout &withTrafficLights(std::function<void()> onClose = {},
        std::function<void()> onMinimize = {}, std::function<void()> onMaximize = {});
    SplitPageLayout &withTitleBar(const QString &title);

    SplitPageTitleBar *titleBar() const { return bar; }
    Divider *titleBarDivider() const { return rule; }
    QWidget *content() const { return page; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void showBar();

    SplitPageTitleBar *bar;
    Divider *rule;
    QWidget *page;
};

// The side pane: its own vertical scrolling, a width by class or explicit bounds, and an edge
// line laid over the side that faces the content (it takes no room and no clicks).
class SplitPageLayoutPane : public ThemedWidget
{
    Q_OBJECT
public:
    explicit SplitPageLayoutPane(QWidget *content, QWidget *parent = nullptr);

    SplitPageLayoutPane &position(SplitPanePosition position);
    SplitPageLayoutPane &width(SplitPaneWidth width);
    SplitPageLayoutPane &minWidth(double width);
    SplitPageLayoutPane &maxWidth(double width);
    SplitPageLayoutPane &padding(SplitLayoutPadding padding);
    SplitPageLayoutPane &divider(SplitDivider divider);
    // Kept; the content always scrolls inside the pane.
    SplitPageLayoutPane &sticky(bool on);

    using QWidget::width;
    QWidget *content() const { return inner; }
    QWidget *edgeLine() const { return line; }
    QScrollArea *scrollArea() const { return scroller; }
    bool isSticky() const { return stickyValue; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void themeChanged() override;

private:
    void relayout();
    void placeLine();

    QWidget *inner;
    QWidget *padded;
    QScrollArea *scroller;
    QWidget *line;
    SplitPanePosition positionValue = SplitPanePosition::start;
    SplitPaneWidth widthValue = SplitPaneWidth::medium;
    SplitLayoutPadding paddingValue = SplitLayoutPadding::normal;
    SplitDivider dividerStyle = SplitDivider::line;
    bool stickyValue = true;
    std::optional<double> minWidthValue;
    std::optional<double> maxWidthValue;
};

// The main region: the content inset by its padding, top-leading, scrolling vertically.
class SplitPageLayoutContent : public QWidget
{
    Q_OBJECT
public:
    explicit SplitPageLayoutContent(QWidget *content, QWidget *parent = nullptr);
    SplitPageLayoutContent &padding(SplitLayoutPadding padding);
    QScrollArea *scrollArea() const { return scroller; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void relayout();

    QWidget *padded;
    QScrollArea *scroller;
    SplitLayoutPadding paddingValue = SplitLayoutPadding::normal;
};

// A band above or below the page with a rule on the side that faces the page.
class SplitPageLayoutBand : public QWidget
{
    Q_OBJECT
public:
    SplitPageLayoutBand(QWidget *content, bool ruleBelow, QWidget *parent = nullptr);
    SplitPageLayoutBand &padding(SplitLayoutPadding padding);
    SplitPageLayoutBand &divider(SplitDivider divider);
    Divider *rule() const { return line; }

private:
    void relayout();

    QWidget *holder;
    Divider *line;
    SplitLayoutPadding paddingValue = SplitLayoutPadding::normal;
};

class SplitPageLayoutHeader : public SplitPageLayoutBand
{
    Q_OBJECT
public:
    explicit SplitPageLayoutHeader(QWidget *content, QWidget *parent = nullptr)
        : SplitPageLayoutBand(content, true, parent)
    {
    }
};

class SplitPageLayoutFooter : public SplitPageLayoutBand
{
    Q_OBJECT
public:
    explicit SplitPageLayoutFooter(QWidget *content, QWidget *parent = nullptr)
        : SplitPageLayoutBand(content, false, parent)
    {
    }
};

// A pane and a content view side by side, the pane first or last, no gap.
class SplitContainer : public QWidget
{
    Q_OBJECT
public:
    SplitContainer(
        QWidget *pane, QWidget *content, SplitPanePosition panePosition, QWidget *parent = nullptr);
    SplitPanePosition panePosition() const { return side; }

private:
    SplitPanePosition side;
};

} // namespace HUI
