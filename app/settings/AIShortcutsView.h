#pragma once

#include "app/settings/SettingsStores.h"
#include "app/shortcuts/AIShortcut.h"

#include "HaldenKit/Components/DataTable.h"
#include "HaldenKit/Theme/ThemeClient.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include <QCoro/QCoroTask>

class AIShortcutEditView;
class SearchableModelPicker;
class SettingsSheet;
class QVBoxLayout;

namespace HUI {
class Blankslate;
class Button;
} // namespace HUI

// The "AI Shortcuts" pane: the default transform model (while a key is stored) and the
// shortcuts as a table with edit and delete per row. Adding and editing open the shortcut
// editor as a sheet; the pane writes the results into the store, which saves and announces.
class AIShortcutsView
    : public QWidget
    , public HUI::ThemeClient
{
    Q_OBJECT
public:
    explicit AIShortcutsView(SettingsStores stores, QWidget *parent = nullptr);
    ~AIShortcutsView() override;

    // Steps, each short, that load once per process what the pane's first showing would wait
    // for: the shortcuts' emoji at the size their rows draw them. within: where the pane shows.
    static std::vector<std::function<void()>> warmUpSteps(
        const AIShortcutManager &shortcuts, QWidget *within);

    void showAddSheet();
    void showEditSheet(const AIShortcut &shortcut);
    void deleteShortcut(const QUuid &id);

    // The open editor, or nullptr.
    AIShortcutEditView *editor() const;
    HUI::DataTable<AIShortcut> *table() const { return list; }
    HUI::Blankslate *blankslate() const { return empty; }
    HUI::Button *addButton() const { return adder; }
    // The default model's picker; nullptr while no key is stored.
    SearchableModelPicker *modelPicker() const { return picker; }
    // The keyring has answered at least once, so the section shows what it holds.
    bool modelSectionDecided() const { return decided; }

signals:
    // The default-model section was decided after the keyring answered.
    void modelSectionShown();

private:
    QCoro::Task<> refreshModelSection();
    void refreshList();
    void closeSheet();

    SettingsStores stores;
    QVBoxLayout *modelColumn;
    QWidget *modelSection = nullptr;
    SearchableModelPicker *picker = nullptr;
    bool decided = false;
    std::optional<bool> shownKeyPresent;
    HUI::Button *adder;
    HUI::DataTable<AIShortcut> *list;
    HUI::Blankslate *empty;
    QPointer<SettingsSheet> sheet;
};
