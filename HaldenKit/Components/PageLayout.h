#pragma once

#include "HaldenKit/Theme/ThemeClient.h"

#include <QScrollArea>

#include <optional>

class QVBoxLayout;

namespace HUI {
class CappedColumnLayout;
}

namespace HUI {

enum class PageContainerWidth { full, medium, large, xlarge };
enum class PageContentWidth { full, medium, large, xlarge };
enum class PanePosition { start, end };
enum class PaneWidth { small, medium, large };
enum class PageLayoutSpacing { none, condensed, normal };
enum class PageLayoutDivider { none, line, filled };

// None for full; 768, 1012, 1280.
std::optional<int> pageMaxWidth(PageContainerWidth width);
std::optional<int> pageMaxWidth(PageContentWidth width);
// 256, 296, 320.
int paneWidthValue(PaneWidth width);
// 0, spacing.medium, spacing.large.
int pageLayoutSpacingValue(const Theme &theme, PageLayoutSpacing spacing);

// A whole page: a vertically scrolling area in bgColor.default holding a centred column capped
// at the container width, padded outside the cap. Fill it with a PageLayoutHeader, a
// PageLayoutContainer of content and panes, and a PageLayoutFooter.
//
//     auto *page = new HUI::PageLayout;
//     page->containerWidth(HUI::PageContainerWidth::large).addWidget(header).addWidget(body);
class PageLayout
    : public QScrollArea
    , public ThemeClient
{
    Q_OBJECT
public:
    explicit PageLayout(QWidget *parent = nullptr);

    PageLayout &containerWidth(PageContainerWidth width);
    PageLayout &padding(PageLayoutSpacing spacing);
    // Kept; the column's children touch and the container sets its own column gap.
    PageLayout &rowGap(PageLayoutSpacing spacing);
    PageLayout &columnGap(PageLayoutSpacing spacing);
    PageLayout &addWidget(QWidget *widget);

    QWidget *column() const { return columnWidget; }
    PageLayoutSpacing rowGapValue() const { return rowGapCase; }
    PageLayoutSpacing columnGapValue() const { return columnGapCase; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void themeChanged() override;

private:
    void relayout();

    QWidget *host;
    CappedColumnLayout *hostLayout;
    QWidget *columnWidget;
    QVBoxLayout *columnLayout;
    PageContainerWidth widthCase = PageContainerWidth::xlarge;
    PageLayoutSpacing paddingCase = PageLayoutSpacing::normal;
    PageLayoutSpacing rowGapCase = PageLayoutSpacing::normal;
    PageLayoutSpacing columnGapCase = PageLayoutSpacing::normal;
};

} // namespace HUI
