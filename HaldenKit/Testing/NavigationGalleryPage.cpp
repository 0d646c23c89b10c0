/*
 * Fills a gallery page with fixed samples of lists, pagination, a tree, dividers and links. The
 * constructor calls the add methods one after another, and each opens its own section box and puts
 * finished widgets into it, singly with place() or side by side with row(). States such as
 * selected, expanded, loading or failed are set by hand on the samples, so nothing is fetched or
 * computed. Widgets are created without a parent and get one when a layout or container takes them
 * in.
 */
#include "HaldenKit/Testing/NavigationGalleryPage.h"

#include "HaldenKit/Components/Divider.h"
#include "HaldenKit/Components/Icon.h"
#include "HaldenKit/Components/Link.h"
#include "HaldenKit/Components/LinkButton.h"
#include "HaldenKit/Components/NavList.h"
#include "HaldenKit/Components/NavListItem.h"
#include "HaldenKit/Components/Pagination.h"
#include "HaldenKit/Components/Text.h"
#include "HaldenKit/Components/TreeView.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace HUI {

NavigationGalleryPage::NavigationGalleryPage(QWidget *parent)
    : GalleryPage(QStringLiteral("Navigation"), parent)
{
    addNavList();
    addPagination();
    addTree();
    addDividers();
    addLinks();
}

void NavigationGalleryPage::addPagination()
{
    QWidget *box = section(QStringLiteral("Pagination"));
    place(box, named(QStringLiteral("pagination"), new Pagination(20, 10)));
    auto *compact = new Pagination(20, 1);
    compact->showPages(false);
    place(box, compact);
}

void NavigationGalleryPage::addTree()
{
    QWidget *box = section(QStringLiteral("TreeView"));
    // The id doubles as the label, so labels in this sample must stay distinct. Assigning an empty
    // icon still leaves leadingIcon holding a value, an empty string; that is why the directories
    // call reset() afterwards, to have no leading icon at all.
    auto leaf = [](const QString &id, const QString &icon) {
        TreeViewItem item;
        item.id = id;
        item.label = id;
        item.leadingIcon = icon;
        return item;
    };
    TreeViewItem src = leaf(QStringLiteral("src"), {});
    src.leadingIcon.reset();
    src.directoryIcon = true;
    src.hasSubTree = true;
    src.current = true;
    // Children come from a callback that builds them on request. It captures leaf by copy because
    // the callback is stored in the item and can run after this method has returned, when a
    // reference to the local would dangle.
    src.children = [leaf] {
        TreeViewItem lib = leaf(QStringLiteral("lib"), {});
        lib.leadingIcon.reset();
        lib.directoryIcon = true;
        lib.hasSubTree = true;
        lib.subTreeState = TreeViewSubTreeState::error;
        TreeViewItem main = leaf(QStringLiteral("main.cpp"), QStringLiteral("doc.text"));
        main.trailingText = QStringLiteral("2 KB");
        return std::vector<TreeViewItem> {main, lib};
    };
    TreeViewItem docs = leaf(QStringLiteral("docs"), {});
    docs.leadingIcon.reset();
    docs.directoryIcon = true;
    docs.hasSubTree = true;
    docs.defaultExpanded = true;
    docs.subTreeState = TreeViewSubTreeState::loading;
    docs.loadingCount = 2;
    auto *tree = named(QStringLiteral("tree"), new TreeView({src, docs}));
    // Expansion is keyed by id, which is the only handle here: the lib item is made inside the
    // children callback and cannot be reached as a variable.
    tree->coordinator()->setExpanded(QStringLiteral("lib"), true);
    // Height is a whole number of rows. The items src, main.cpp, lib and docs take four and the
    // two loading rows under docs make six, which leaves one for the error state of lib. Adjust
    // the 7 when the sample data changes.
    tree->setFixedSize(360, 7 * tree->rowHeight());
    place(box, tree);
}

void NavigationGalleryPage::addNavList()
{
    QWidget *box = section(QStringLiteral("NavList"));
    auto *list = new NavList;
    list->setFixedWidth(280);
    auto *general
        = named(QStringLiteral("navlist.selected"), new NavListItem(QStringLiteral("General")));
    general->leadingIcon(QStringLiteral("gearshape")).selected(true);
    auto *dictation
        = named(QStringLiteral("navlist.rest"), new NavListItem(QStringLiteral("Dictation")));
    dictation->leadingIcon(QStringLiteral("mic")).trailingText(QStringLiteral("3"));
    // The number is the nesting level: 0 here, 1 for the entries of a sub-list. The final true
    // opens this item from the start; "Archive" below leaves it out and stays collapsed, so both
    // states are on the page.
    auto *nested = new NavListItem(QStringLiteral("Shortcuts"), 0, true);
    auto *sub = new NavListSubNav;
    sub->addItem(new NavListItem(QStringLiteral("Prompts"), 1))
        .addItem(&(new NavListItem(QStringLiteral("Snippets"), 1))->active(true));
    nested->leadingIcon(QStringLiteral("sparkles")).subNav(sub);
    auto *collapsed = new NavListItem(QStringLiteral("Archive"));
    auto *archived = new NavListSubNav;
    archived->addItem(new NavListItem(QStringLiteral("2025"), 1));
    collapsed->subNav(archived);
    list->addItem(general).addItem(dictation).addItem(nested).addItem(collapsed);
    list->addItem(new NavListDivider);
    auto *group = new NavListGroup(QStringLiteral("Pinned"));
    auto *pinned = new NavListItem(QStringLiteral("Shopping list"));
    pinned->leadingIcon(QStringLiteral("pin.fill"));
    group->addItem(pinned);
    list->addItem(group);
    place(box, list);
}

void NavigationGalleryPage::addDividers()
{
    QWidget *box = section(QStringLiteral("Divider"));
    auto *sample = new QWidget;
    // The fixed height gives the vertical divider a length to fill. The horizontal sample further
    // down fixes only its width and takes its height from its contents.
    sample->setFixedSize(300, 40);
    auto *row = new QHBoxLayout(sample);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new Text(QStringLiteral("Left")));
    row->addWidget(
        named(QStringLiteral("divider.vertical"), new Divider(Divider::Orientation::vertical)));
    row->addWidget(new Text(QStringLiteral("Right")));
    place(box, sample);
    auto *across = new QWidget;
    across->setFixedWidth(300);
    auto *column = new QVBoxLayout(across);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new Text(QStringLiteral("Above")));
    column->addWidget(named(QStringLiteral("divider.horizontal"), new Divider));
    column->addWidget(new Text(QStringLiteral("Below")));
    place(box, across);
}

void NavigationGalleryPage::addLinks()
{
    QWidget *box = section(QStringLiteral("Link"));
    auto *plain
        = named(QStringLiteral("link.plain"), new Link(QStringLiteral("Plain link"), [] {}));
    auto *inlined = new Link(QStringLiteral("Inline link"), [] {});
    inlined->inline_();
    auto *muted = new Link(QStringLiteral("Muted link"), [] {});
    muted->muted().trailingVisual(new Icon(Icon::chevronDown()));
    auto *visuals = new Link(QStringLiteral("With visuals"), [] {});
    visuals->leadingVisual(new Icon(Icon::link())).trailingVisual(new Icon(Icon::arrowRight()));
    row(box, {plain, inlined, muted, visuals});

    QList<QWidget *> buttons;
    // One button per size, with the underline forced on so that the sizes can be compared without
    // hovering.
    for (const ButtonSize size : {ButtonSize::small, ButtonSize::medium, ButtonSize::large}) {
        auto *button = new LinkButton(QStringLiteral("Link button"), [] {});
        button->size(size).underline(LinkButtonUnderline::always);
        buttons << button;
    }
    auto *disabled = new LinkButton(QStringLiteral("Disabled"), [] {});
    disabled->underline(LinkButtonUnderline::always);
    disabled->setEnabled(false);
    buttons << named(QStringLiteral("linkButton.disabled"), disabled);
    row(box, buttons);
}

} // namespace HUI
