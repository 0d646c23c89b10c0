#pragma once

#include "HaldenKit/Components/Pressable.h"
#include "HaldenKit/Components/Text.h"
#include "HaldenKit/Theme/ThemedWidget.h"

#include <QMarginsF>

#include <optional>

class QBoxLayout;

namespace HUI {

// The header block of a page or pane: its regions top to bottom, touching (every gap is a
// region's own padding), padded spacing.medium on bgColor.default, with an optional thin rule
// along the bottom that adds no height.
class PageHeader : public ThemedWidget
{
    Q_OBJECT
public:
    explicit PageHeader(QWidget *parent = nullptr);

    PageHeader &hasBorder(bool on);
    PageHeader &addWidget(QWidget *region);

    bool showsBorder() const { return border; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void themeChanged() override;

private:
    QBoxLayout *column;
    bool border = false;
};

enum class PageHeaderRole {
    contextArea,
    parentLink,
    contextBar,
    contextAreaActions,
    titleArea,
    leadingAction,
    leadingVisual,
    title,
    trailingVisual,
    trailingAction,
    description,
    actions,
    navigation,
    breadcrumbs
};

// How a region lays out its children and what it passes down. No axis: the content as it is.
struct PageHeaderRegionStyle
{
    std::optional<Qt::Orientation> axis;
    double gap = 0;
    QMarginsF padding;
    std::optional<TypographyToken> font;
    std::optional<Color> color;
};
PageHeaderRegionStyle pageHeaderRegionStyle(const Theme &theme, PageHeaderRole role);

// A named part of a page header; the thin subclasses below give each its role.
class PageHeaderRegion : public ThemedWidget
{
    Q_OBJECT
public:
    PageHeaderRegion(PageHeaderRole role, QList<QWidget *> children, QWidget *parent = nullptr);

    PageHeaderRole role() const { return roleCase; }
    PageHeaderRegion &addWidget(QWidget *child);

protected:
    void themeChanged() override;

private:
    void restyle();

    PageHeaderRole roleCase;
    QBoxLayout *box;
};

#define HUI_PAGE_HEADER_REGION(Name, Role)                                                         \
    class Name : public PageHeaderRegion                                                           \
    {                                                                                              \
    public:                                                                                        \
        explicit Name(QList<QWidget *> children = {}, QWidget *parent = nullptr)                   \
            : PageHeaderRegion(PageHeaderRole::Role, std::move(children), parent)                  \
        {                                                                                          \
        }                                                                                          \
    };

HUI_PAGE_HEADER_REGION(PageHeaderContextArea, contextArea)
HUI_PAGE_HEADER_REGION(PageHeaderContextBar, contextBar)
HUI_PAGE_HEADER_REGION(PageHeaderContextAreaActions, contextAreaActions)
HUI_PAGE_HEADER_REGION(PageHeaderLeadingAction, leadingAction)
HUI_PAGE_HEADER_REGION(PageHeaderLeadingVisual, leadingVisual)
HUI_PAGE_HEADER_REGION(PageHeaderTrailingVisual, trailingVisual)
HUI_PAGE_HEADER_REGION(PageHeaderTrailingAction, trailingAction)
HUI_PAGE_HEADER_REGION(PageHeaderDescription, description)
HUI_PAGE_HEADER_REGION(PageHeaderActions, actions)
HUI_PAGE_HEADER_REGION(PageHeaderNavigation, navigation)
HUI_PAGE_HEADER_REGION(PageHeaderBreadcrumbs, breadcrumbs)

#undef HUI_PAGE_HEADER_REGION

enum class PageHeaderVariant { subtitle, medium, large };

// The title row. The variant is kept; the row looks the same for each.
class PageHeaderTitleArea : public PageHeaderRegion
{
public:
    explicit PageHeaderTitleArea(QList<QWidget *> children = {}, QWidget *parent = nullptr)
        : PageHeaderRegion(PageHeaderRole::titleArea, std::move(children), parent)
    {
    }
    PageHeaderTitleArea &variant(PageHeaderVariant variant)
    {
        variantCase = variant;
        return *this;
    }
    PageHeaderVariant titleVariant() const { return variantCase; }

private:
    PageHeaderVariant variantCase = PageHeaderVariant::medium;
};

// The page title, a medium heading.
class PageHeaderTitle : public PageHeaderRegion
{
public:
    explicit PageHeaderTitle(const QString &text, QWidget *parent = nullptr);
};

// "chevron.left" and the content in bodySmall, fgColor.muted; a click anywhere on it runs the
// action.
class PageHeaderParentLink : public Pressable
{
    Q_OBJECT
public:
    PageHeaderParentLink(QWidget *content, std::function<void()> action, QWidget *parent = nullptr);
    PageHeaderParentLink(
        const QString &label, std::function<void()> action, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void refreshStyle() override;
};

} // namespace HUI
