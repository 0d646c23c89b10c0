#pragma once

#include "app/settings/SettingsStores.h"
#include "app/shortcuts/TextSnippet.h"

#include "HaldenKit/Theme/ThemeClient.h"

#include <QPointer>
#include <QScrollArea>

#include <vector>

class SettingsSheet;
class SnippetCard;
class SnippetEditSheet;
class QVBoxLayout;

namespace HUI {
class Button;
}

// The "Snippets" pane: a card per snippet in store order, with add, edit, switch and delete.
// Every change goes through the snippet store; the pane redraws from its announcements. Cards
// are built as the list scrolls near them, so a long list opens as fast as a short one.
class TextSnippetsSettingsView
    : public QScrollArea
    , public HUI::ThemeClient
{
    Q_OBJECT
public:
    explicit TextSnippetsSettingsView(SettingsStores stores, QWidget *parent = nullptr);
    ~TextSnippetsSettingsView() override;

    void showAddSheet();
    void showEditSheet(const TextSnippet &snippet);

    SnippetEditSheet *editor() const;
    // The cards built so far, in store order: those scrolled near, not every snippet's.
    const std::vector<SnippetCard *> &cards() const { return cardList; }
    // "Add Snippet" in the header; hidden while there are no snippets.
    HUI::Button *addButton() const { return headerAdd; }
    HUI::Button *firstSnippetButton() const { return firstAdd; }

private:
    void refresh();
    void buildCards(std::size_t count);
    void buildMoreIfNear();
    void closeSheet();

    SettingsStores stores;
    HUI::Button *headerAdd;
    HUI::Button *firstAdd;
    QWidget *emptyState;
    QVBoxLayout *cardColumn;
    QList<TextSnippet> listed;
    std::vector<SnippetCard *> cardList;
    QPointer<SettingsSheet> sheet;
};
