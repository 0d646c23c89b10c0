#pragma once

#include "app/ai/AIModel.h"

#include "HaldenKit/Components/Binding.h"
#include "HaldenKit/Components/FilteredActionListItem.h"

#include <QStringList>
#include <QWidget>

#include <vector>

namespace HUI {
class SelectPanel;
}

// Chooses one model id out of a catalogue: a trigger showing the id (or the placeholder) that
// opens a filterable single-choice panel, sorted by id, audio models marked with a waveform.
// Emptying the panel's choice never clears the bound id; an id set from outside marks its row.
class SearchableModelPicker : public QWidget
{
    Q_OBJECT
public:
    static constexpr int buttonTextLimit = 40;
    static constexpr int rowTextLimit = 50;

    SearchableModelPicker(HUI::Binding<QString> selection, std::vector<AIModel> models,
        const QString &placeholder, QWidget *parent = nullptr);

    // A refreshed catalogue; the choice stays.
    void setModels(std::vector<AIModel> models);

    // The rows, sorted by id in plain string order; logs how long the sort and mapping took.
    static std::vector<HUI::FilteredActionListItem> selectPanelItems(std::vector<AIModel> models);
    static QString buttonText(const QString &selection, const QString &placeholder);

    HUI::SelectPanel *panel() const { return selectPanel; }
    QStringList selectedItems() const { return chosen.get(); }

private:
    void followSelection();

    HUI::Binding<QString> selection;
    QString placeholder;
    HUI::Binding<bool> open = false;
    HUI::Binding<QStringList> chosen = QStringList();
    HUI::SelectPanel *selectPanel;
};
