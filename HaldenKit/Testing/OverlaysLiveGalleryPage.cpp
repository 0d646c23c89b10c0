/*
 * Builds a window in which menus, selects, dialogs and panels can be operated for real, and writes
 * a log of what was done. Buttons set bindings to true, and the overlay holding the same binding
 * opens. Callbacks report through ran(), which adds to one list of actions and shows it in the log
 * line at the top. The main content is assembled first and handed to the container, and the two
 * dialogs are then created over it.
 */
#include "HaldenKit/Testing/OverlaysLiveGalleryPage.h"

#include "HaldenKit/Components/ActionList.h"
#include "HaldenKit/Components/ActionListDivider.h"
#include "HaldenKit/Components/ActionListItem.h"
#include "HaldenKit/Components/ActionMenu.h"
#include "HaldenKit/Components/Button.h"
#include "HaldenKit/Components/ConfirmationDialog.h"
#include "HaldenKit/Components/Dialog.h"
#include "HaldenKit/Components/Select.h"
#include "HaldenKit/Components/SelectPanel.h"
#include "HaldenKit/Components/Text.h"
#include "HaldenKit/Components/TextInput.h"
#include "HaldenKit/Components/Tooltip.h"
#include "HaldenKit/Theme/ThemedWidget.h"

#include <QHBoxLayout>
#include <QShortcut>
#include <QVBoxLayout>

namespace HUI {

// The base starts without content because the widgets are built in the body; setContent() supplies
// them once the layout is complete.
OverlaysLiveGalleryPage::OverlaysLiveGalleryPage(QWidget *parent)
    : PortalContainerView(nullptr, parent)
{
    setWindowTitle(QStringLiteral("Menus and overlays"));
    auto *content = new ThemedWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);

    // Created before the callbacks are wired up, since ran() writes to it without a check for
    // null.
    log = new Text(QStringLiteral("Log: none"));
    log->setAccessibleName(log->text());
    column->addWidget(log);

    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    auto *field = new TextInput(QStringLiteral("Note title"), Binding<QString>(QString()));
    field->setAccessibleName(QStringLiteral("Note title"));
    field->setFixedWidth(260);
    top->addWidget(field);

    // Choosing an item runs it and closes the menu.
    Binding<bool> menuOpen(false);
    auto *items = new ActionList;
    // The outer lambda may capture by reference because it is used only inside this constructor.
    // The inner one runs later, on a click, so it holds copies. Its copy of menuOpen must share
    // its value with the one given to the menu, or set(false) would close nothing.
    auto item = [&](const QString &label, const QString &action) {
        auto *row = new ActionListItem(label);
        row->onSelect([this, action, menuOpen] {
            ran(action);
            menuOpen.set(false);
        });
        return row;
    };
    items->addItem(item(QStringLiteral("Copy note"), QStringLiteral("Copy")));
    // The arrow and the call bind before the ampersand, so addItem() gets the address of the row
    // that the setter returns.
    items->addItem(&item(QStringLiteral("Rename"), QStringLiteral("Rename"))
                        ->leadingVisual(QStringLiteral("pencil")));
    items->addItem(new ActionListDivider);
    items->addItem(&item(QStringLiteral("Delete"), QStringLiteral("Delete"))
                        ->variant(ActionListItemVariant::danger)
                        .leadingVisual(QStringLiteral("trash")));
    auto *menu = new ActionMenu(menuOpen, QStringLiteral("Actions"), items);
    menu->overlayWidth(OverlayWidth::small);
    top->addWidget(menu);

    Binding<bool> dialogOpen(false);
    auto *rename = new Button(QStringLiteral("Rename..."), [dialogOpen] { dialogOpen.set(true); });
    top->addWidget(rename);
    Binding<bool> confirmOpen(false);
    auto *deleteAll
        = new Button(QStringLiteral("Delete all..."), [confirmOpen] { confirmOpen.set(true); });
    top->addWidget(deleteAll);
    auto *copy = new Button(QStringLiteral("Copy"), [this] { ran(QStringLiteral("Copied")); });
    withTooltip(copy, QStringLiteral("Copy to clipboard"));
    top->addWidget(copy);
    top->addStretch(1);
    column->addLayout(top);

    auto *middle = new QHBoxLayout;
    middle->setSpacing(8);
    std::vector<FilteredActionListItem> models;
    for (int i = 0; i < 40; ++i) {
        FilteredActionListItem model;
        model.id = QStringLiteral("model-%1").arg(i);
        model.text = QStringLiteral("Model %1").arg(i);
        models.push_back(model);
    }
    // The open state is a temporary binding that no other code here holds, so this panel is opened
    // through its own trigger. The selected id "model-1" belongs to "Model 1", the second entry,
    // as the count starts at 0.
    auto *panel = new SelectPanel(Binding<bool>(false), QStringLiteral("Select a model"), models,
        Binding<QStringList>(QStringList {QStringLiteral("model-1")}));
    panel->placeholderText(QStringLiteral("Search models...")).overlayWidth(OverlayWidth::small);
    panel->trigger()->setAccessibleName(QStringLiteral("Model"));
    middle->addWidget(panel);
    auto *sizes = new Select(Binding<QString>(QStringLiteral("1")), std::nullopt);
    // Counts from 1, unlike the models above, so the bound value "1" selects the first entry,
    // "Size 1". The value is the bare number as a string.
    for (int i = 1; i <= 40; ++i) {
        sizes->addOption(QStringLiteral("Size %1").arg(i), QString::number(i));
    }
    sizes->trigger()->setAccessibleName(QStringLiteral("Size"));
    sizes->block().setFixedWidth(160);
    middle->addWidget(sizes);
    // The modal panel has no trigger of its own: the button opens it.
    Binding<bool> providersOpen(false);
    std::vector<FilteredActionListItem> providers;
    for (const QString &name :
        {QStringLiteral("Local"), QStringLiteral("Hosted"), QStringLiteral("Mirror")}) {
        FilteredActionListItem provider;
        // The id is the name in lower case, so the selected id "local" finds "Local".
        provider.id = name.toLower();
        provider.text = name;
        providers.push_back(provider);
    }
    auto *chooseProvider
        = new Button(QStringLiteral("Provider..."), [providersOpen] { providersOpen.set(true); });
    middle->addWidget(chooseProvider);
    auto *providerPanel = new SelectPanel(providersOpen, QStringLiteral("Select a provider"),
        providers, Binding<QStringList>(QStringList {QStringLiteral("local")}));
    // Only a cancel is logged; picking a provider leaves no entry.
    providerPanel->variant(SelectPanelVariant::modal).onCancel([this] {
        ran(QStringLiteral("Cancelled"));
    });
    middle->addWidget(providerPanel);
    middle->addStretch(1);
    column->addLayout(middle);
    column->addStretch(1);

    auto *bottom = new QHBoxLayout;
    auto *themes = new Select(Binding<QString>(QStringLiteral("light")), std::nullopt);
    themes->addOption(QStringLiteral("Light"), QStringLiteral("light"))
        .addOption(QStringLiteral("Dark"), QStringLiteral("dark"))
        .addOption(QStringLiteral("Dark dimmed"), QStringLiteral("dimmed"))
        .addOption(QStringLiteral("High contrast"), QStringLiteral("contrast"));
    themes->trigger()->setAccessibleName(QStringLiteral("Theme"));
    themes->block().setFixedWidth(200);
    bottom->addWidget(themes);
    bottom->addStretch(1);
    column->addLayout(bottom);
    // From here on content sits inside this container, and the dialogs below take it as the widget
    // they lie over.
    setContent(content);

    auto *body = new ThemedWidget;
    auto *bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    // A select inside the dialog body makes it possible to open one overlay from within another.
    auto *language = new Select(Binding<QString>(QStringLiteral("en")), std::nullopt);
    language->addOption(QStringLiteral("English"), QStringLiteral("en"))
        .addOption(QStringLiteral("German"), QStringLiteral("de"))
        .addOption(QStringLiteral("Hebrew"), QStringLiteral("he"));
    language->trigger()->setAccessibleName(QStringLiteral("Language"));
    bodyColumn->addWidget(language);
    bodyColumn->addWidget(new Text(QStringLiteral("The name shows in the sidebar.")));
    auto *dialog = new Dialog(dialogOpen, QStringLiteral("Rename note"), body, content);
    // Neither callback touches dialogOpen, so closing is left to the dialog. Cancel leaves no
    // entry in the log, while Rename adds "Renamed".
    dialog->footerButtons({{QStringLiteral("Cancel"), ButtonVariant::default_, [] {}},
        {QStringLiteral("Rename"), ButtonVariant::primary,
            [this] { ran(QStringLiteral("Renamed")); }}});

    auto *confirm = ConfirmationDialog::withMessage(confirmOpen,
        QStringLiteral("Delete all notes?"), QStringLiteral("This cannot be undone."), content,
        QStringLiteral("I understand that every note is deleted."));
    confirm->confirmButtonType(ConfirmationDialog::ConfirmButtonType::danger)
        .confirmButtonContent(QStringLiteral("Delete"))
        .onClose([this](ConfirmationDialog::ConfirmationCloseGesture gesture) {
            // The handler is told how the dialog was closed, so it must check the gesture:
            // cancelling or dismissing must not be logged as a deletion.
            if (gesture == ConfirmationDialog::ConfirmationCloseGesture::confirm) {
                ran(QStringLiteral("Deleted"));
            }
        });
    // QKeySequence::Save stands for the platform's own save keys, such as Ctrl+S or Command+S. The
    // shortcut works while this window is active, whichever widget in it has focus.
    auto *save = new QShortcut(QKeySequence::Save, this);
    connect(save, &QShortcut::activated, this, [this] { ran(QStringLiteral("Saved")); });
    resize(900, 800);
}

// Appends an action and rewrites the whole line from the list. After "Copy" and then "Saved" it
// reads "Log: Copy, Saved", and the first action replaces the initial "none". The accessible name
// is set each time as well, because it was given explicitly and does not follow the text.
void OverlaysLiveGalleryPage::ran(const QString &action)
{
    actions << action;
    log->setText(QStringLiteral("Log: ") + actions.join(QStringLiteral(", ")));
    log->setAccessibleName(log->text());
}

} // namespace HUI
