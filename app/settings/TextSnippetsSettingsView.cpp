/*
 * Shows the stored snippets as a scrolling column of cards and opens a sheet to add or edit one.
 * User actions write to the snippet store, and its snippetsChanged signal runs refresh(), which
 * takes a new copy of the list and matches the cards to it. Cards cover only the first part of
 * that list; buildMoreIfNear() extends them as the scroll position or range changes. Adding and
 * editing share one sheet pointer, and their callbacks store the snippet before dismissing the
 * sheet.
 */
#include "app/settings/TextSnippetsSettingsView.h"

#include "app/settings/SettingsSheet.h"
#include "app/settings/SnippetCard.h"
#include "app/settings/SnippetEditSheet.h"
#include "app/shortcuts/TextSnippetManager.h"

#include "HaldenKit/Components/Button.h"
#include "HaldenKit/Components/Heading.h"
#include "HaldenKit/Components/ScrollBarStyle.h"
#include "HaldenKit/Components/Text.h"

#include <QHBoxLayout>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// Enough cards to fill a tall window; the rest are built as the list scrolls towards them.
constexpr std::size_t cardBatch = 12;

} // namespace

TextSnippetsSettingsView::TextSnippetsSettingsView(SettingsStores stores, QWidget *parent)
    : QScrollArea(parent), ThemeClient(this), stores(stores)
{
    setFrameShape(QFrame::NoFrame);
    // The pane is no Tab stop of its own; focus moving into a control scrolls it into view.
    setFocusPolicy(Qt::NoFocus);
    // The content takes the viewport's width, so with the horizontal bar off the multiline text
    // wraps instead of being cut.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    HUI::themeScrollBars(this);
    // The window's bgColor.default shows through.
    viewport()->setAutoFillBackground(false);
    const auto &spacing = theme().spacing();
    const int large = int(spacing.large);
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(large, large, large, large);
    column->setSpacing(large);

    auto *header = new QHBoxLayout;
    auto *intro = new QVBoxLayout;
    intro->setSpacing(int(spacing.xxsmall));
    auto *heading = new HUI::Heading(QStringLiteral("Text Snippets"));
    heading->variant(HUI::HeadingVariant::small);
    auto *about = new HUI::Text(QStringLiteral(
        "Create shortcuts for text you type frequently. Use them in the omnibar or via voice."));
    about->size(HUI::TextSize::small).variant(HUI::TextVariant::muted).multiline();
    intro->addWidget(heading);
    intro->addWidget(about);
    header->addLayout(intro, 1);
    headerAdd = new HUI::Button(QStringLiteral("Add Snippet"), [this] { showAddSheet(); });
    headerAdd->variant(HUI::ButtonVariant::primary)
        .size(HUI::ButtonSize::small)
        .leadingVisual(QStringLiteral("plus"));
    headerAdd->setObjectName(QStringLiteral("addSnippet"));
    header->addWidget(headerAdd, 0, Qt::AlignVCenter);
    column->addLayout(header);

    auto *cards = new QWidget;
    cardColumn = new QVBoxLayout(cards);
    cardColumn->setContentsMargins(0, 0, 0, 0);
    cardColumn->setSpacing(int(spacing.small));
    column->addWidget(cards);

    emptyState = new QWidget;
    auto *emptyColumn = new QVBoxLayout(emptyState);
    const int xlarge = int(spacing.xlarge);
    emptyColumn->setContentsMargins(0, xlarge, 0, xlarge);
    firstAdd
        = new HUI::Button(QStringLiteral("Add Your First Snippet"), [this] { showAddSheet(); });
    firstAdd->variant(HUI::ButtonVariant::primary).size(HUI::ButtonSize::medium);
    firstAdd->setObjectName(QStringLiteral("addFirstSnippet"));
    emptyColumn->addWidget(firstAdd, 0, Qt::AlignHCenter);
    column->addWidget(emptyState);
    column->addStretch(1);
    setWidget(content);

    connect(stores.snippets, &TextSnippetManager::snippetsChanged, this, [this] { refresh(); });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { buildMoreIfNear(); });
    // The range changes when cards are added or the pane is resized. Without this, a window taller
    // than the first batch would have nothing to scroll and would never ask for more cards.
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { buildMoreIfNear(); });
    refresh();
}

// The QPointer is already null if the window destroyed the sheet first, and deleting null does
// nothing.
TextSnippetsSettingsView::~TextSnippetsSettingsView()
{
    // The sheet belongs to the window; it must not outlive the pane it reports to.
    delete sheet;
}

void TextSnippetsSettingsView::refresh()
{
    // buildCards() and buildMoreIfNear() work from this copy, so it has to be replaced before they
    // are called.
    listed = stores.snippets->snippets();
    // Compares the built cards with the start of the new list by id. The size test comes first
    // because std::equal would otherwise read past the end of a shorter list. With 12 cards for 30
    // snippets, deleting the 20th keeps all cards, while deleting the 3rd fails at index 2 and
    // rebuilds them.
    const bool sameCards = std::size_t(listed.size()) >= cardList.size()
        && std::equal(cardList.begin(), cardList.end(), listed.begin(),
            [](const SnippetCard *card, const TextSnippet &snippet) {
                return card->snippet().id == snippet.id;
            });
    if (sameCards) {
        // A switch, an edit or an addition: the cards stay, so focus and hover stay where they are.
        for (std::size_t i = 0; i < cardList.size(); ++i) {
            cardList[i]->setSnippet(listed[qsizetype(i)]);
        }
    } else {
        // As many as before, so the list does not jump back under the pointer.
        const std::size_t keep = std::max(cardBatch, cardList.size());
        for (SnippetCard *card : cardList) {
            // The change may stem from a click inside one of these cards, so they are destroyed
            // only once control is back in the event loop. Hiding them takes them out of the
            // layout meanwhile.
            card->hide();
            card->deleteLater();
        }
        cardList.clear();
        buildCards(keep);
    }
    // Tops up a short list after an addition: with 5 cards and 6 snippets it asks for 7, and
    // buildCards() stops after one. The test also keeps the unsigned subtraction from wrapping.
    if (cardList.size() < cardBatch) {
        buildCards(cardBatch - cardList.size());
    }
    // Exactly one of the two add buttons is on offer: the header's when there are snippets, the
    // large one when there are none.
    const bool none = listed.isEmpty();
    headerAdd->setVisible(!none);
    emptyState->setVisible(none);
}

void TextSnippetsSettingsView::buildCards(std::size_t count)
{
    TextSnippetManager *store = stores.snippets;
    // Appends up to count cards and stops at the end of the list. The next snippet's index is the
    // number of cards built, which keeps cardList[i] paired with listed[i]; refresh() depends on
    // that pairing.
    while (count-- > 0 && cardList.size() < std::size_t(listed.size())) {
        const TextSnippet &snippet = listed[qsizetype(cardList.size())];
        auto *card = new SnippetCard(
            snippet, [this, snippet] { showEditSheet(snippet); },
            [store, id = snippet.id] { store->toggleSnippet(id); },
            [store, id = snippet.id] { store->deleteSnippet(id); });
        card->setObjectName(snippet.id.toString(QUuid::WithoutBraces));
        cardColumn->addWidget(card);
        cardList.push_back(card);
    }
}

void TextSnippetsSettingsView::buildMoreIfNear()
{
    if (cardList.size() >= std::size_t(listed.size())) {
        return;
    }
    // maximum() minus value() is the distance still hidden below the viewport. With a maximum of
    // 900 and a viewport 600 high, value 200 leaves 700 and builds nothing, while value 400 leaves
    // 500 and builds a batch.
    const QScrollBar *bar = verticalScrollBar();
    // Within a page of the end (or no scrolling yet): the next cards come into view.
    if (bar->maximum() - bar->value() <= viewport()->height()) {
        buildCards(cardBatch);
    }
}

void TextSnippetsSettingsView::showAddSheet()
{
    SettingsSheet::present(sheet,
        new SnippetEditSheet(
            std::nullopt,
            [this](const TextSnippet &snippet) {
                stores.snippets->addSnippet(snippet);
                closeSheet();
            },
            [this] { closeSheet(); }),
        SnippetEditSheet::sheetSize, QStringLiteral("snippetSheet"), this);
}

void TextSnippetsSettingsView::showEditSheet(const TextSnippet &snippet)
{
    // The form takes the snippet by value, so a store change while it is open does not alter what
    // the user is editing.
    SettingsSheet::present(sheet,
        new SnippetEditSheet(
            snippet,
            [this](const TextSnippet &edited) {
                stores.snippets->updateSnippet(edited);
                closeSheet();
            },
            [this] { closeSheet(); }),
        SnippetEditSheet::sheetSize, QStringLiteral("snippetSheet"), this);
}

// Null when no sheet exists or the existing one is no longer presented. The cast holds because
// both present() calls in this class pass a SnippetEditSheet; a different editor type would need a
// check here.
SnippetEditSheet *TextSnippetsSettingsView::editor() const
{
    return sheet && sheet->isPresented() ? static_cast<SnippetEditSheet *>(sheet->editor())
                                         : nullptr;
}

void TextSnippetsSettingsView::closeSheet()
{
    if (sheet) {
        sheet->dismiss();
    }
}
