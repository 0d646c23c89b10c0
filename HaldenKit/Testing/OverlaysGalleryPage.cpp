/*
 * Shows lists, menus, selects, dialogs, panels, popovers and a tooltip as still samples, with the
 * overlays already open. The constructor builds it all, one section after another; bindings made
 * with true, or setOpen(true), open the overlays without any input. Most open samples go through
 * topLeft(), which leaves room below the trigger, and then stage(), which gives them a container
 * of fixed size to open in. When the page is shown, showEvent() ends the entrance animations and
 * shows the tooltips, so a picture taken then has no half-finished motion.
 */
#include "HaldenKit/Testing/OverlaysGalleryPage.h"

#include "HaldenKit/Components/ActionBar.h"
#include "HaldenKit/Components/ActionList.h"
#include "HaldenKit/Components/ActionListDivider.h"
#include "HaldenKit/Components/ActionListGroup.h"
#include "HaldenKit/Components/ActionListGroupHeading.h"
#include "HaldenKit/Components/ActionListItem.h"
#include "HaldenKit/Components/ActionMenu.h"
#include "HaldenKit/Components/Button.h"
#include "HaldenKit/Components/ConfirmationDialog.h"
#include "HaldenKit/Components/Dialog.h"
#include "HaldenKit/Components/FilteredActionList.h"
#include "HaldenKit/Components/IconButton.h"
#include "HaldenKit/Components/Overlay.h"
#include "HaldenKit/Components/Popover.h"
#include "HaldenKit/Components/PortalContainerView.h"
#include "HaldenKit/Components/Select.h"
#include "HaldenKit/Components/SelectPanel.h"
#include "HaldenKit/Components/SelectV2.h"
#include "HaldenKit/Components/Text.h"
#include "HaldenKit/Components/Tooltip.h"

#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace HUI {

namespace {

// A fixed-size stage with its own container, so an open panel stays inside the sample.
PortalContainerView *stage(QWidget *content, QSize size)
{
    // The view gets its parent later, when row() or place() takes it in. The size has to leave
    // room for the open panel as well as the trigger, which is why callers pass different sizes,
    // from 220 by 110 for a tooltip to 480 by 480 for a select panel.
    auto *view = new PortalContainerView(content);
    view->setFixedSize(size);
    return view;
}

// Wraps a widget in a page that keeps it in the top left corner. The alignment stops the layout
// from stretching it to the full page, and the stretch takes up the space below, where a panel can
// open.
QWidget *topLeft(QWidget *widget)
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(widget, 0, Qt::AlignLeft | Qt::AlignTop);
    layout->addStretch(1);
    return page;
}

// Makes a new list on every call, since a widget can have only one parent and so cannot be shared
// between two menus.
ActionList *menuItems()
{
    auto *list = new ActionList;
    list->addItem(new ActionListItem(QStringLiteral("Copy note")));
    auto *rename = new ActionListItem(QStringLiteral("Rename"));
    rename->leadingVisual(QStringLiteral("pencil"));
    list->addItem(rename);
    list->addItem(new ActionListDivider);
    auto *remove = new ActionListItem(QStringLiteral("Delete"));
    remove->variant(ActionListItemVariant::danger).leadingVisual(QStringLiteral("trash"));
    list->addItem(remove);
    return list;
}

// Makes count items with ids model-0, model-1 and so on. The ids are unique but the texts repeat
// after six: item 6 takes names[6 % 6], "Swift draft" again. Selections and lookups must therefore
// go by id and not by text. A count of zero gives an empty vector.
std::vector<FilteredActionListItem> modelItems(int count)
{
    std::vector<FilteredActionListItem> items;
    const QStringList names = {QStringLiteral("Swift draft"), QStringLiteral("Careful editor"),
        QStringLiteral("Long context"), QStringLiteral("Small and quick"), QStringLiteral("Vision"),
        QStringLiteral("Translator")};
    for (int i = 0; i < count; ++i) {
        FilteredActionListItem item;
        item.id = QStringLiteral("model-%1").arg(i);
        item.text = names[i % names.size()];
        items.push_back(std::move(item));
    }
    return items;
}

// A list in a frame of its own size, the way a panel holds it.
FilteredActionList *framedList(
    std::vector<FilteredActionListItem> items, FilteredActionListOptions options)
{
    // Several of these lists stand on one page, and focus can be in only one place, so none may
    // claim it on its own. The options arrive by value, so the caller's copy stays as it was.
    options.autoFocus = false;
    auto *list = new FilteredActionList(std::move(items), std::move(options));
    list->setFixedSize(300, 260);
    return list;
}

} // namespace

OverlaysGalleryPage::OverlaysGalleryPage(QWidget *parent)
    : GalleryPage(QStringLiteral("Lists, menus and overlays"), parent)
{
    // Each section keeps its samples in a block of their own, so names such as items, list or
    // group can be used again further down. Only the section boxes live in the whole constructor.
    QWidget *rows = section(QStringLiteral("Action list rows"));
    {
        auto *list = new ActionList;
        list->setFixedWidth(300);
        list->addItem(
            named(QStringLiteral("row.rest"), new ActionListItem(QStringLiteral("Rest"))));
        auto *active = new ActionListItem(QStringLiteral("Active"));
        active->active();
        list->addItem(named(QStringLiteral("row.active"), active));
        auto *danger = new ActionListItem(QStringLiteral("Danger"));
        danger->variant(ActionListItemVariant::danger).leadingVisual(QStringLiteral("trash"));
        list->addItem(danger);
        auto *disabled = new ActionListItem(QStringLiteral("Disabled"));
        disabled->disabled();
        list->addItem(disabled);
        auto *inlineRow = new ActionListItem(QStringLiteral("Inline"));
        inlineRow->description(QStringLiteral("beside"))
            .trailingVisual(QStringLiteral("chevron.right"));
        list->addItem(inlineRow);
        auto *blockRow = new ActionListItem(QStringLiteral("Block"));
        // This overload puts the description under the label; the plain one used for "Inline"
        // leaves it beside the label.
        blockRow->description(
            ActionListDescriptionVariant::block, QStringLiteral("below the label"));
        list->addItem(blockRow);

        auto *single = new ActionList;
        single->setFixedWidth(300);
        // The list is single choice, but the group added to it below sets multiple choice for its
        // own rows. The two samples side by side thus show both kinds of selection mark.
        single->selectionVariant(ActionListSelectionVariant::single).showDividers(true);
        auto *chosen = new ActionListItem(QStringLiteral("Chosen"));
        chosen->selected(true);
        single->addItem(named(QStringLiteral("row.single"), chosen));
        single->addItem(new ActionListItem(QStringLiteral("Not chosen")));
        // The address is taken of the heading reference that auxiliaryText() returns, because the
        // group wants a pointer and the setter is chained on a fresh object.
        auto *group = new ActionListGroup(&(new ActionListGroupHeading(QStringLiteral("Group")))
                                               ->auxiliaryText(QStringLiteral("Multiple choice")));
        group->variant(ActionListGroup::GroupVariant::filled)
            .selectionVariant(ActionListSelectionVariant::multiple);
        auto *checked = new ActionListItem(QStringLiteral("Checked"));
        checked->selected(true);
        group->addItem(named(QStringLiteral("row.multiple"), checked));
        group->addItem(new ActionListItem(QStringLiteral("Unchecked")));
        single->addItem(group);
        row(rows, {list, single});
    }

    QWidget *bar = section(QStringLiteral("Action bar"));
    {
        auto *actions = new ActionBar(QStringLiteral("Formatting"));
        actions->addItem(
            new IconButton(QStringLiteral("doc.on.doc"), QStringLiteral("Copy"), [] {}));
        actions->addItem(new IconButton(QStringLiteral("pencil"), QStringLiteral("Edit"), [] {}));
        actions->addItem(new ActionBarDivider);
        actions->addItem(new IconButton(QStringLiteral("link"), QStringLiteral("Link"), [] {}));
        actions->setFixedWidth(400);
        place(bar, actions);
    }

    QWidget *menus = section(QStringLiteral("Open menu and select"));
    {
        // The binding starts as true, so the menu counts as open from construction and needs no
        // click.
        auto *menu = new ActionMenu(Binding<bool>(true), QStringLiteral("Actions"), menuItems());
        menu->overlayWidth(OverlayWidth::small);
        auto *menuStage = stage(topLeft(menu), QSize(480, 260));
        named(QStringLiteral("menu.stage"), menuStage);

        // The bound value is matched against the second argument of addOption(), not the label:
        // "dark" selects the option labelled "Dark".
        auto *select = new Select(Binding<QString>(QStringLiteral("dark")), std::nullopt);
        select->addOption(QStringLiteral("Light"), QStringLiteral("light"))
            .addOption(QStringLiteral("Dark"), QStringLiteral("dark"))
            .addOption(QStringLiteral("Dark dimmed"), QStringLiteral("dimmed"));
        select->setFixedWidth(200);
        // Opened only after the options are in, so the menu has its full content.
        select->setOpen(true);
        auto *selectStage = stage(topLeft(select), QSize(480, 260));
        named(QStringLiteral("select.stage"), selectStage);
        named(QStringLiteral("select.trigger"), select->trigger());
        row(menus, {menuStage, selectStage});
    }

    QWidget *dialogs = section(QStringLiteral("Dialog and gated confirmation"));
    {
        // An empty page for the dialog to lie over. The dialog gets it as its last argument, and
        // the stage then takes it as content, which ties the dialog to this sample and not to the
        // whole gallery page.
        auto *host = new QWidget;
        auto *dialog = new Dialog(Binding<bool>(true), QStringLiteral("Rename note"),
            new Text(QStringLiteral("The name shows in the sidebar.")), host);
        dialog->subtitle(QStringLiteral("Notes"))
            .width(DialogWidth::medium)
            .footerButtons({{QStringLiteral("Cancel"), ButtonVariant::default_, [] {}},
                {QStringLiteral("Rename"), ButtonVariant::primary, [] {}}});
        auto *dialogStage = stage(host, QSize(480, 360));
        named(QStringLiteral("dialog.stage"), dialogStage);
        named(QStringLiteral("dialog.title"), dialog->titleLabel());
        named(QStringLiteral("dialog.subtitle"), dialog->subtitleLabel());

        auto *confirmHost = new QWidget;
        // The returned pointer is not kept; the setters are chained on it directly, and the dialog
        // is reached through confirmHost from then on.
        ConfirmationDialog::withMessage(Binding<bool>(true), QStringLiteral("Delete all notes?"),
            QStringLiteral("This cannot be undone."), confirmHost,
            QStringLiteral("I understand that every note is deleted."))
            ->confirmButtonType(ConfirmationDialog::ConfirmButtonType::danger)
            .confirmButtonContent(QStringLiteral("Delete"));
        auto *confirmStage = stage(confirmHost, QSize(480, 360));
        named(QStringLiteral("confirm.stage"), confirmStage);
        row(dialogs, {dialogStage, confirmStage});
    }

    QWidget *filteredLists = section(QStringLiteral("Filtered list"));
    {
        FilteredActionListOptions grouped;
        // The first string of a group is the id that items refer to in groupId below. The two must
        // agree, or rows lose their group. The second group leaves out the variant and so shows
        // the default heading next to the filled one.
        grouped.groups = std::vector<FilteredActionListGroup> {
            {QStringLiteral("fast"), QStringLiteral("fast"), QStringLiteral("Fast"),
                FilteredActionListGroup::GroupVariant::filled},
            {QStringLiteral("large"), QStringLiteral("large"), QStringLiteral("Large")}};
        grouped.selectionVariant = ActionListSelectionVariant::multiple;
        grouped.showDividers = true;
        std::vector<FilteredActionListItem> items = modelItems(5);
        // Items 0 and 1 go to "fast" and items 2, 3 and 4 to "large". Only item 1 is selected, so
        // the first group shows a checked row next to an unchecked one.
        for (size_t i = 0; i < items.size(); ++i) {
            items[i].groupId = i < 2 ? QStringLiteral("fast") : QStringLiteral("large");
            items[i].selected = i == 1;
        }
        // Indexes 3 and 4 are valid only because modelItems(5) was asked for; a smaller count
        // would read past the end.
        items[3].description = QStringLiteral("128k");
        items[4].leadingVisual = ActionListVisual::symbolNamed(QStringLiteral("eye"));
        auto *rowsList = named(QStringLiteral("filtered.rows"), framedList(items, grouped));

        FilteredActionListOptions nothing;
        // None of the first four sample names contains "zzz", so the filter removes every row and
        // the empty state shows.
        nothing.filterValue = Binding<QString>(QStringLiteral("zzz"));
        auto *emptyList
            = named(QStringLiteral("filtered.empty"), framedList(modelItems(4), nothing));

        FilteredActionListOptions waiting;
        waiting.isLoading = true;
        auto *loadingList = named(QStringLiteral("filtered.loading"), framedList({}, waiting));
        row(filteredLists, {rowsList, emptyList, loadingList});
    }

    QWidget *panels = section(QStringLiteral("Select panels and generic select"));
    {
        std::vector<FilteredActionListItem> items = modelItems(8);
        // The selection holds ids: "model-1" is the second item, "Careful editor".
        auto *anchoredPanel = new SelectPanel(Binding<bool>(true), QStringLiteral("Select a model"),
            items, Binding<QStringList>(QStringList {QStringLiteral("model-1")}));
        anchoredPanel->placeholderText(QStringLiteral("Search models..."))
            .subtitle(QStringLiteral("Used for shortcuts"))
            .overlayWidth(OverlayWidth::small);
        auto *panelStage = stage(topLeft(anchoredPanel), QSize(480, 480));
        named(QStringLiteral("panel.stage"), panelStage);
        named(QStringLiteral("panel.content"), anchoredPanel->panelContent());

        auto *modalHost = new QWidget;
        auto *modal = new SelectPanel(Binding<bool>(true), QStringLiteral("Labels"), modelItems(6),
            Binding<QStringList>(
                QStringList {QStringLiteral("model-0"), QStringLiteral("model-2")}),
            SelectPanelSelectionMode::multiple);
        modal->variant(SelectPanelVariant::modal).overlayWidth(OverlayWidth::xsmall).onCancel([] {
        });
        auto *modalColumn = new QVBoxLayout(modalHost);
        // The modal panel still needs a place in the widget tree of its stage, so that it opens
        // there and is deleted with it.
        modalColumn->addWidget(modal);
        auto *modalStage = stage(modalHost, QSize(480, 480));
        named(QStringLiteral("modal.stage"), modalStage);
        named(QStringLiteral("modal.content"), modal->panelContent());
        row(panels, {panelStage, modalStage});

        auto *strokeText = new Text(QStringLiteral("2 pt"));
        // The typed wrapper is a local that ends with this block, while its widget() goes into the
        // stage and stays. Set everything through the wrapper before then.
        SelectV2<double> stroke(Binding<double>(2.0), strokeText);
        for (double w : {1.0, 2.0, 4.0}) {
            // A double is formatted in its shortest form here, so 2.0 gives "2 pt" and not "2.0
            // pt". That matches the text written by hand in strokeText for the selected value.
            stroke.option(w, new Text(QStringLiteral("%1 pt").arg(w)));
        }
        stroke.divider().option(8.0, new Text(QStringLiteral("8 pt")));
        stroke.size(SelectSize::small).dropdownWidth(140);
        stroke.widget()->setOpen(true);
        auto *strokeStage = stage(topLeft(stroke.widget()), QSize(300, 240));
        named(QStringLiteral("selectV2.stage"), strokeStage);
        named(QStringLiteral("selectV2.menu"), stroke.widget()->menu());
        place(panels, strokeStage);
    }

    QWidget *popovers = section(QStringLiteral("Popovers and tooltip"));
    {
        QList<QWidget *> items;
        for (auto caret : {PopoverCaretPosition::top, PopoverCaretPosition::bottomLeft,
                 PopoverCaretPosition::left, PopoverCaretPosition::rightTop}) {
            auto *text = new Text(QStringLiteral("A popover points at what it explains."));
            text->multiline();
            auto *popover = new Popover(text, caret);
            popover->width(OverlayWidth::xsmall);
            items << popover;
        }
        // These names rely on the order of the loop above: the first caret is top and the last is
        // rightTop. Both are set before the tooltip stage is appended, which would otherwise be
        // the last item.
        named(QStringLiteral("popover.top"), items.first());
        named(QStringLiteral("popover.rightTop"), items.last());
        auto *anchor = new Button(QStringLiteral("Copy"), [] {});
        auto *tipStage = stage(topLeft(anchor), QSize(220, 110));
        auto *tip = withTooltip(anchor, QStringLiteral("Copy to clipboard"));
        named(QStringLiteral("tooltip.stage"), tipStage);
        // A zero timer fires once control is back in the event loop, when the constructor is done
        // and the stage has been placed. Passing tip as the context cancels the call if the
        // tooltip is destroyed first.
        QTimer::singleShot(0, tip, [tip] { tip->showNow(); });
        items << tipStage;
        row(popovers, items);
    }
}

// Runs on every show, not just the first, so the page looks the same after it was hidden and shown
// again. The searches go through all descendants, which is how they reach overlays nested inside
// the stages.
void OverlaysGalleryPage::showEvent(QShowEvent *event)
{
    GalleryPage::showEvent(event);
    // At rest: no entrance slide in a still picture.
    for (Overlay *overlay : findChildren<Overlay *>()) {
        overlay->finishEntrance();
    }
    for (Tooltip *tip : findChildren<Tooltip *>()) {
        tip->showNow();
    }
}

} // namespace HUI
