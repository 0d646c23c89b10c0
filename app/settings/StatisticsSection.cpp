/*
 * Shows usage figures from the transcript history in one row, with a footnote row below and a
 * button that asks for a recalculation. The constructor builds the fixed frame once; rebuild()
 * then throws away and recreates the contents of both rows from the manager's current statistics.
 * Clicking the button only calls recalculate() on the manager, and the new numbers come back
 * through statisticsChanged, which runs rebuild() again.
 */
#include "app/settings/StatisticsSection.h"

#include "app/dictation/TranscriptStatisticsManager.h"
#include "app/settings/HomeFigures.h"

#include "HaldenKit/Components/Heading.h"
#include "HaldenKit/Components/IconButton.h"
#include "HaldenKit/Components/Text.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// Emoji, value, label of one figure.
QWidget *statisticItem(const StatisticFigure &figure, int spacing)
{
    // The layout makes the three labels children of item, so clear() frees them all by deleting
    // this one widget.
    auto *item = new QWidget;
    auto *row = new QHBoxLayout(item);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    row->addWidget(new HUI::Text(figure.emoji));
    auto *value = new HUI::Text(figure.value);
    value->size(HUI::TextSize::titleSmall).weight(FontWeight::semibold);
    row->addWidget(value);
    auto *label = new HUI::Text(figure.label);
    label->size(HUI::TextSize::small).variant(HUI::TextVariant::muted);
    row->addWidget(label);
    return item;
}

// Deleting a layout item does not delete its widget, so both go. For a stretch widget() is null,
// which delete accepts. Widgets die at once rather than later, so shownTexts() cannot pick up old
// labels after a rebuild.
void clear(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

void collectTexts(const QWidget *root, QStringList &out)
{
    // The search is recursive, so it reaches the labels nested inside each figure's item as well
    // as the separators that sit directly in the row.
    for (const auto *text : root->findChildren<HUI::Text *>()) {
        out << text->text();
    }
}

} // namespace

StatisticsSection::StatisticsSection(TranscriptStatisticsManager &manager, QWidget *parent)
    : QWidget(parent)
    , ThemeClient(this)
    , manager(manager)
    , refresh(new HUI::IconButton(QStringLiteral("arrow.clockwise"),
          QStringLiteral("Refresh statistics"), [this] { this->manager.recalculate(); }))
    , figuresRow(new QWidget)
    , footnoteRow(new QWidget)
{
    refresh->variant(HUI::ButtonVariant::invisible).size(HUI::ButtonSize::small);
    auto *column = new QVBoxLayout(this);
    auto *header = new QHBoxLayout;
    auto *heading = new HUI::Heading(QStringLiteral("Usage Statistics"));
    heading->variant(HUI::HeadingVariant::small);
    header->addWidget(heading);
    header->addStretch();
    header->addWidget(refresh);
    column->addLayout(header);
    column->addWidget(figuresRow);
    column->addWidget(footnoteRow);
    // Each layout installs itself on its row. Both must exist before the two calls below, which
    // fetch them through layout() without a null check.
    new QHBoxLayout(figuresRow);
    new QHBoxLayout(footnoteRow);
    themeChanged();
    rebuild();
    connect(&manager, &TranscriptStatisticsManager::statisticsChanged, this,
        &StatisticsSection::rebuild);
    connect(&manager, &TranscriptStatisticsManager::isCalculatingChanged, this,
        [this](bool calculating) { refresh->setEnabled(!calculating); });
    // The signal reports only later changes, so a calculation already running when the section is
    // created has to be read here.
    refresh->setEnabled(!manager.isCalculating());
}

void StatisticsSection::themeChanged()
{
    const auto &spacing = theme().spacing();
    const int large = int(spacing.large);
    layout()->setContentsMargins(large, large, large, large);
    layout()->setSpacing(int(spacing.medium));
    figuresRow->layout()->setContentsMargins(0, 0, 0, 0);
    figuresRow->layout()->setSpacing(large);
    footnoteRow->layout()->setContentsMargins(0, 0, 0, 0);
    footnoteRow->layout()->setSpacing(int(spacing.small));
}

void StatisticsSection::rebuild()
{
    const HomeFigures shown = homeFigures(manager.statistics());
    auto *figures = static_cast<QHBoxLayout *>(figuresRow->layout());
    clear(figures);
    const int xsmall = int(theme().spacing().xsmall);
    for (std::size_t i = 0; i < shown.figures.size(); ++i) {
        // A separator goes before each figure but the first: three figures get two separators.
        if (i > 0) {
            auto *separator = new HUI::Text(QStringLiteral("|"));
            separator->variant(HUI::TextVariant::muted);
            figures->addWidget(separator);
        }
        figures->addWidget(statisticItem(shown.figures[i], xsmall));
    }
    // clear() also removed the previous stretch, so it is added anew to keep the figures packed to
    // the left.
    figures->addStretch();

    auto *footnote = static_cast<QHBoxLayout *>(footnoteRow->layout());
    clear(footnote);
    for (const QString &part : shown.footnote) {
        auto *text = new HUI::Text(part);
        text->size(HUI::TextSize::small).variant(HUI::TextVariant::muted);
        footnote->addWidget(text);
    }
    footnote->addStretch();
    // A hidden row takes no room in the column, so an empty footnote leaves no gap.
    footnoteRow->setVisible(!shown.footnote.isEmpty());
}

QStringList StatisticsSection::shownTexts() const
{
    QStringList texts;
    collectTexts(figuresRow, texts);
    collectTexts(footnoteRow, texts);
    return texts;
}
