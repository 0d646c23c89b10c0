#include "app/settings/AIShortcutsView.h"

#include "app/ai/AIConfig.h"
#include "app/ai/AIModelService.h"
#include "app/settings/AIShortcutEditView.h"
#include "app/settings/ModelSection.h"
#include "app/settings/SearchableModelPicker.h"
#include "app/settings/SettingsFormPane.h"
#include "app/settings/SettingsSheet.h"
#include "app/shortcuts/AIShortcutManager.h"

#include "HaldenKit/Components/Blankslate.h"
#include "HaldenKit/Components/Button.h"
#include "HaldenKit/Components/Divider.h"
#include "HaldenKit/Components/FormControl.h"
#include "HaldenKit/Components/Heading.h"
#include "HaldenKit/Components/Icon.h"
#include "HaldenKit/Components/IconButton.h"
#include "HaldenKit/Components/Text.h"
#include "HaldenKit/Components/TextGlyphs.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QSet>
#include <QVBoxLayout>

namespace {

std::vector<AIShortcut> rowsOf(const AIShortcutManager &manager)
{
    const QList<AIShortcut> &shortcuts = manager.shortcuts();
    return {shortcuts.begin(), shortcuts.end()};
}

// A shortcut's emoji as its row in the table shows it.
HUI::Text *emojiLabel(const QString &emoji)
{
    auto *label = new HUI::Text(emoji);
    QFont font = label->font();
    font.setPixelSize(16);
    label->font(font);
    return label;
}

QWidget *row(int spacing)
{
    auto *box = new QWidget;
    auto *line = new QHBoxLayout(box);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(spacing);
    return box;
}

} // namespace

AIShortcutsView::AIShortcutsView(SettingsStores stores, QWidget *parent)
    : QWidget(parent), ThemeClient(this), stores(stores)
{
    const auto &spacing = theme().spacing();
    const int large = int(spacing.large);
    auto *column = new QVBoxLayout(this);
    // The content margin of a split page layout's content region.
    column->setContentsMargins(large, large, large, large);
    column->setSpacing(large);

    auto *models = new QWidget;
    modelColumn = new QVBoxLayout(models);
    modelColumn->setContentsMargins(0, 0, 0, 0);
    modelColumn->setSpacing(large);
    column->addWidget(models);

    auto *header = row(int(spacing.small));
    auto *intro
        = new HUI::Text(QStringLiteral("Create shortcuts for AI-powered text transformations"));
    intro->size(HUI::TextSize::medium).variant(HUI::TextVariant::muted);
    adder = new HUI::Button(QStringLiteral("Add Shortcut"), [this] { showAddSheet(); });
    adder->leadingVisual(QStringLiteral("plus")).variant(HUI::ButtonVariant::primary);
    adder->setObjectName(QStringLiteral("addShortcut"));
    header->layout()->addWidget(intro);
    static_cast<QHBoxLayout *>(header->layout())->addStretch(1);
    header->layout()->addWidget(adder);
    column->addWidget(header);

    const int small = int(spacing.small);
    HUI::DataTableColumn<AIShortcut> name {.id = QStringLiteral("shortcut"),
        .header = QStringLiteral("Shortcut"),
        .width = HUI::ColumnWidth::grow(),
        .widget = [small](const AIShortcut &shortcut) -> QWidget * {
            auto *cell = row(small);
            auto *emoji = emojiLabel(shortcut.emoji);
            auto *title = new HUI::Text(shortcut.name);
            title->font(title->theme().typography().bodyMedium().font());
            cell->layout()->addWidget(emoji);
            cell->layout()->addWidget(title);
            static_cast<QHBoxLayout *>(cell->layout())->addStretch(1);
            return cell;
        }};
    HUI::DataTableColumn<AIShortcut> actions {.id = QStringLiteral("actions"),
        .header = QStringLiteral("Actions"),
        .width = HUI::ColumnWidth::fixed(100),
        .alignment = HUI::CellAlignment::center,
        .widget = [this, small](const AIShortcut &shortcut) -> QWidget * {
            auto *cell = row(small);
            QPointer<AIShortcutsView> self(this);
            auto *edit = new HUI::IconButton(
                QStringLiteral("pencil"), QStringLiteral("Edit shortcut"), [self, shortcut] {
                    if (self) {
                        self->showEditSheet(shortcut);
                    }
                });
            edit->size(HUI::ButtonSize::small);
            auto *remove = new HUI::IconButton(QStringLiteral("trash"),
                QStringLiteral("Delete shortcut"), [self, id = shortcut.id] {
                    if (self) {
                        self->deleteShortcut(id);
                    }
                });
            remove->variant(HUI::ButtonVariant::danger).size(HUI::ButtonSize::small);
            cell->layout()->addWidget(edit);
            cell->layout()->addWidget(remove);
            return cell;
        }};
    // Empty until refreshList() below: the rows given here would build every cell only for
    // refreshList() to build them again.
    list = new HUI::DataTable<AIShortcut>({}, {name, actions}, HUI::CellPadding::condensed);
    list->setObjectName(QStringLiteral("shortcutTable"));
    column->addWidget(list, 1);

    empty = new HUI::Blankslate;
    auto *symbol = new HUI::Icon(QStringLiteral("sparkles"));
    symbol->pixelSize(theme().typography().display().font().pixelSize());
    empty->addPart(new HUI::BlankslateVisual(symbol))
        .addPart(new HUI::BlankslateHeading(QStringLiteral("No AI Shortcuts")))
        .addPart(new HUI::BlankslateDescription(
            QStringLiteral("Click 'Add Shortcut' to create your first AI command")));
    column->addWidget(empty, 1);

    connect(
        stores.aiShortcuts, &AIShortcutManager::shortcutsChanged, this, [this] { refreshList(); });
    // Only a key coming or going changes the section, not every keystroke.
    connect(stores.aiConfig, &AIConfig::keyStatusChanged, this, [this] {
        if (shownKeyPresent != this->stores.aiConfig->keyStatus().present()) {
            refreshModelSection();
        }
    });
    refreshList();
    refreshModelSection();
}

std::vector<std::function<void()>> AIShortcutsView::warmUpSteps(
    const AIShortcutManager &shortcuts, QWidget *within)
{
    std::vector<std::function<void()>> steps;
    QSet<QString> seen;
    for (const AIShortcut &shortcut : shortcuts.shortcuts()) {
        if (shortcut.emoji.isEmpty() || seen.contains(shortcut.emoji)) {
            continue;
        }
        seen.insert(shortcut.emoji);
        steps.push_back([emoji = shortcut.emoji, within = QPointer<QWidget>(within)] {
            // Inside the window, so the label takes the theme its row would.
            const std::unique_ptr<HUI::Text> label(emojiLabel(emoji));
            label->setParent(within);
            HUI::prepareGlyphs(*label);
        });
    }
    return steps;
}

AIShortcutsView::~AIShortcutsView()
{
    // The sheet belongs to the window; it must not outlive the pane it reports to.
    delete sheet;
}

QCoro::Task<> AIShortcutsView::refreshModelSection()
{
    return ModelSection::rebuild(this, stores.aiConfig, [this](bool keyPresent) {
        shownKeyPresent = keyPresent;
        delete modelSection;
        modelSection = nullptr;
        picker = nullptr;
        if (keyPresent) {
            modelSection = new QWidget;
            modelSection->setObjectName(QStringLiteral("defaultModel"));
            auto *box = new QVBoxLayout(modelSection);
            box->setContentsMargins(0, 0, 0, 0);
            box->setSpacing(int(theme().spacing().large));
            picker = ModelSection::picker(stores.aiConfig, stores.modelService,
                ModelSection::Choice::transform, QStringLiteral("Select AI Shortcut model..."));
            auto *form = new HUI::FormControl(
                picker, settingsSectionHeading(QStringLiteral("Default Model")));
            form->caption(
                QStringLiteral("Model used for AI shortcuts (can be overridden per shortcut)"));
            box->addWidget(form);
            box->addWidget(new HUI::Divider);
            modelColumn->addWidget(modelSection);
        }
        decided = true;
        emit modelSectionShown();
    });
}

void AIShortcutsView::refreshList()
{
    std::vector<AIShortcut> rows = rowsOf(*stores.aiShortcuts);
    const bool none = rows.empty();
    list->setData(std::move(rows));
    list->setVisible(!none);
    empty->setVisible(none);
}

void AIShortcutsView::showAddSheet()
{
    SettingsSheet::present(sheet,
        new AIShortcutEditView(
            std::nullopt, *stores.modelService,
            [this](const AIShortcut &shortcut) {
                QList<AIShortcut> shortcuts = stores.aiShortcuts->shortcuts();
                shortcuts.append(shortcut);
                stores.aiShortcuts->setShortcuts(shortcuts);
                stores.aiShortcuts->saveShortcuts();
                closeSheet();
            },
            [this] { closeSheet(); }),
        AIShortcutEditView::sheetSize, QStringLiteral("shortcutSheet"), this);
}

void AIShortcutsView::showEditSheet(const AIShortcut &shortcut)
{
    SettingsSheet::present(sheet,
        new AIShortcutEditView(
            shortcut, *stores.modelService,
            [this](const AIShortcut &edited) {
                // A shortcut deleted meanwhile stays deleted; the sheet closes all the same.
                stores.aiShortcuts->updateShortcut(edited);
                closeSheet();
            },
            [this] { closeSheet(); }),
        AIShortcutEditView::sheetSize, QStringLiteral("shortcutSheet"), this);
}

void AIShortcutsView::deleteShortcut(const QUuid &id)
{
    QList<AIShortcut> shortcuts = stores.aiShortcuts->shortcuts();
    shortcuts.removeIf([&id](const AIShortcut &each) { return each.id == id; });
    stores.aiShortcuts->setShortcuts(shortcuts);
    stores.aiShortcuts->saveShortcuts();
}

AIShortcutEditView *AIShortcutsView::editor() const
{
    return sheet && sheet->isPresented() ? static_cast<AIShortcutEditView *>(sheet->editor())
                                         : nullptr;
}

void AIShortcutsView::closeSheet()
{
    if (sheet) {
        sheet->dismiss();
    }
}
