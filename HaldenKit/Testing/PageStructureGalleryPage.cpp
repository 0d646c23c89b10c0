/*
 * Fills a gallery page with sample page frames, one section per add method, in the order the
 * constructor calls them. Each method asks section() for a box, builds its widgets, fixes their
 * size and hands them to place() or row(). Samples that carry a name pass through named() on the
 * way. The callbacks do nothing, so a click on a button or link changes no state here.
 */
#include "HaldenKit/Testing/PageStructureGalleryPage.h"

#include "HaldenKit/Components/Breadcrumbs.h"
#include "HaldenKit/Components/Button.h"
#include "HaldenKit/Components/Details.h"
#include "HaldenKit/Components/DetailsContent.h"
#include "HaldenKit/Components/DetailsSummary.h"
#include "HaldenKit/Components/Hidden.h"
#include "HaldenKit/Components/PageHeader.h"
#include "HaldenKit/Components/PageLayout.h"
#include "HaldenKit/Components/PageLayoutRegions.h"
#include "HaldenKit/Components/Pagehead.h"
#include "HaldenKit/Components/ScrollableRegion.h"
#include "HaldenKit/Components/Text.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace HUI {

namespace {

// The Text comes back without a parent, so the caller must put it in a container.
QWidget *paragraph(const QString &text)
{
    auto *words = new Text(text);
    words->multiline();
    return words;
}

} // namespace

PageStructureGalleryPage::PageStructureGalleryPage(QWidget *parent)
    : GalleryPage(QStringLiteral("Page structure"), parent)
{
    addPageLayout();
    addPageHeader();
    addDetails();
    addHidden();
}

// Nests two levels: header, container and footer sit directly in the PageLayout, while content and
// pane sit in the container. A separate scrolling list follows in the same section.
void PageStructureGalleryPage::addPageLayout()
{
    QWidget *box = section(QStringLiteral("PageLayout"));
    auto *page = new PageLayout;
    page->padding(PageLayoutSpacing::condensed);
    auto *header = new PageLayoutHeader(new Text(QStringLiteral("Transcripts")));
    header->padding(PageLayoutSpacing::condensed).divider(PageLayoutDivider::line);
    auto *container = new PageLayoutContainer;
    auto *content = new PageLayoutContent(
        paragraph(QStringLiteral("Main content sits in a column capped at its width.")));
    content->padding(PageLayoutSpacing::condensed);
    auto *pane = new PageLayoutPane(paragraph(QStringLiteral("A side pane")));
    // The pane's filled divider differs from the line used for header and footer, so both kinds
    // show in one picture.
    pane->width(PaneWidth::small)
        .divider(PageLayoutDivider::filled)
        .padding(PageLayoutSpacing::condensed);
    container->addWidget(content).addWidget(named(QStringLiteral("page.pane"), pane));
    auto *footer = new PageLayoutFooter(new Text(QStringLiteral("Footer")));
    footer->padding(PageLayoutSpacing::condensed).divider(PageLayoutDivider::line);
    page->addWidget(header).addWidget(container).addWidget(footer);
    page->setFixedSize(900, 260);
    place(box, named(QStringLiteral("page.layout"), page));

    auto *regionContent = new QWidget;
    auto *list = new QVBoxLayout(regionContent);
    // Twelve rows in a region 120 high leave at most 10 each, before margins and spacing, which is
    // less than a line of text needs; the list therefore has to scroll.
    for (int i = 1; i <= 12; ++i) {
        list->addWidget(new Text(QStringLiteral("Result %1").arg(i)));
    }
    auto *region = ScrollableRegion::labelledBy(QStringLiteral("Results"), regionContent);
    region->setFixedSize(300, 120);
    place(box, region);
}

void PageStructureGalleryPage::addPageHeader()
{
    QWidget *box = section(QStringLiteral("PageHeader"));
    auto *header = new PageHeader;
    header->hasBorder(true);
    auto *actions = new PageHeaderActions({new Button(QStringLiteral("New Note"), [] {})});
    // The last breadcrumb, named like the page title, gets an empty action instead of a do-nothing
    // lambda, so the two kinds can be compared.
    header
        ->addWidget(
            new PageHeaderContextArea({new PageHeaderParentLink(QStringLiteral("Notes"), [] {})}))
        .addWidget(new PageHeaderTitleArea({new PageHeaderTitle(QStringLiteral("Meeting notes"))}))
        .addWidget(new PageHeaderDescription({new Text(QStringLiteral("Edited two minutes ago"))}))
        .addWidget(actions)
        .addWidget(new PageHeaderBreadcrumbs({new Breadcrumbs(
            {{QStringLiteral("Notes"), [] {}}, {QStringLiteral("Meeting notes"), {}}})}));
    header->setFixedWidth(600);
    place(box, named(QStringLiteral("page.header"), header));

    auto *head = new Pagehead(new Text(QStringLiteral("Page head")));
    head->setFixedWidth(600);
    place(box, named(QStringLiteral("pagehead"), head));
}

void PageStructureGalleryPage::addDetails()
{
    QWidget *box = section(QStringLiteral("Details"));
    auto *open = new Details;
    // Only this sample calls defaultOpen(true); the other keeps the default, so the row shows both
    // side by side.
    open->bordered().defaultOpen(true);
    open->addWidget(new DetailsSummary(QStringLiteral("Advanced")))
        .addWidget(
            new DetailsContent(paragraph(QStringLiteral("Folded content, shown while open."))));
    open->setFixedWidth(400);
    auto *closed = new Details;
    closed->bordered();
    closed->addWidget(new DetailsSummary(QStringLiteral("Closed")))
        .addWidget(new DetailsContent(paragraph(QStringLiteral("Hidden"))));
    closed->setFixedWidth(400);
    row(box, {named(QStringLiteral("details.open"), open), closed});
}

void PageStructureGalleryPage::addHidden()
{
    QWidget *box = section(QStringLiteral("Hidden"));
    auto *holder = new QWidget;
    auto *line = new QHBoxLayout(holder);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(new Text(QStringLiteral("Before")));
    // The hidden button stands between two visible texts, so the gap between them tells whether it
    // still takes up room.
    line->addWidget(new Hidden(true, new Button(QStringLiteral("Kept space"), [] {})));
    line->addWidget(new Text(QStringLiteral("After")));
    // The stretch takes the rest of the 400, which keeps the three widgets packed at the left
    // instead of spread over the line.
    line->addStretch();
    holder->setFixedWidth(400);
    place(box, holder);
}

} // namespace HUI
