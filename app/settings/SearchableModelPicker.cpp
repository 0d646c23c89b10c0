#include "app/settings/SearchableModelPicker.h"

#include "platform/core/Log.h"
#include "platform/core/Text.h"

#include "HaldenKit/Components/SelectPanel.h"

#include <QElapsedTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString milliseconds(qint64 nanoseconds)
{
    // C locale on purpose: log lines read the same under every locale.
    return QString::number(double(nanoseconds) / 1e6, 'f', 1);
}

} // namespace

SearchableModelPicker::SearchableModelPicker(HUI::Binding<QString> selection,
    std::vector<AIModel> models, const QString &placeholder, QWidget *parent)
    : QWidget(parent), selection(selection), placeholder(placeholder)
{
    if (!selection.get().isEmpty()) {
        chosen.set({selection.get()});
    }
    selectPanel = new HUI::SelectPanel(open, QStringLiteral("Select a model"),
        selectPanelItems(std::move(models)), chosen, HUI::SelectPanelSelectionMode::single);
    selectPanel->placeholderText(QStringLiteral("Search models..."))
        .buttonLabel(buttonText(selection.get(), placeholder))
        .buttonBlock(true)
        .overlayWidth(HUI::OverlayWidth::large);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(selectPanel);
    setFocusProxy(selectPanel);

    chosen.observe(this, [this] {
        const QStringList now = chosen.get();
        if (!now.isEmpty() && now.first() != this->selection.get()) {
            this->selection.set(now.first());
        }
    });
    selection.observe(this, [this] { followSelection(); });
}

void SearchableModelPicker::setModels(std::vector<AIModel> models)
{
    selectPanel->setItems(selectPanelItems(std::move(models)));
}

void SearchableModelPicker::followSelection()
{
    const QString id = selection.get();
    selectPanel->buttonLabel(buttonText(id, placeholder));
    // An emptied id keeps the row marked: the panel never offers "none".
    if (!id.isEmpty() && chosen.get() != QStringList {id}) {
        chosen.set({id});
    }
}

std::vector<HUI::FilteredActionListItem> SearchableModelPicker::selectPanelItems(
    std::vector<AIModel> models)
{
    QElapsedTimer total;
    total.start();
    QElapsedTimer step;
    step.start();
    std::stable_sort(models.begin(), models.end(),
        [](const AIModel &a, const AIModel &b) { return a.id < b.id; });
    // One row per id: the fallback voice and transform models can be the same model, and a
    // list holding both would offer it twice (the first one given is kept).
    models.erase(std::unique(models.begin(), models.end(),
                     [](const AIModel &a, const AIModel &b) { return a.id == b.id; }),
        models.end());
    const qint64 sortTime = step.nsecsElapsed();
    step.restart();
    std::vector<HUI::FilteredActionListItem> items;
    items.reserve(models.size());
    for (const AIModel &model : models) {
        HUI::FilteredActionListItem item;
        item.id = model.id;
        item.text = model.id;
        item.searchText = model.name + QLatin1Char(' ') + model.id;
        item.maxDisplayLength = rowTextLimit;
        if (model.takesAudioInput()) {
            item.trailingVisual = HUI::ActionListVisual::symbolNamed(QStringLiteral("waveform"));
        }
        items.push_back(std::move(item));
    }
    const qint64 mapTime = step.nsecsElapsed();
    Log::line(
        QStringLiteral("⏱️ [SearchableModelPicker] selectPanelItems: total=%1ms, sort=%2ms, "
                       "map=%3ms, count=%4")
            .arg(milliseconds(total.nsecsElapsed()), milliseconds(sortTime), milliseconds(mapTime),
                QString::number(items.size())));
    return items;
}

QString SearchableModelPicker::buttonText(const QString &selection, const QString &placeholder)
{
    if (selection.isEmpty()) {
        return placeholder;
    }
    if (Text::characterCount(selection) <= buttonTextLimit) {
        return selection;
    }
    return HUI::leadingGraphemes(selection, buttonTextLimit) + QChar(0x2026);
}
