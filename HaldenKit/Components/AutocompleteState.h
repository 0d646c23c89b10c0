#pragma once

#include "HaldenKit/Components/AutocompleteItem.h"

#include <QObject>
#include <QSet>

#include <optional>

class QWidget;

namespace HUI {

// What the parts of one autocomplete share: the typed text, whether the panel is open and the
// highlighted suggestion. Owned by its Autocomplete; the parts find it at their nearest one.
// The input's keys reach the menu as requests, so the focus never leaves the input.
class AutocompleteState : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // The nearest Autocomplete's state above widget (widget included), or none.
    static AutocompleteState *find(const QWidget *widget);

    QString inputValue() const { return text; }
    // Signals only a change.
    void setInputValue(const QString &value);
    // The text a single choice writes: it changes the text without opening the panel.
    void setInputValueFromChoice(const QString &value);
    bool isWritingChoice() const { return writingChoice; }

    bool showMenu() const { return open; }
    void setShowMenu(bool show);

    const std::optional<AutocompleteItem> &highlightedItem() const { return highlighted; }
    std::optional<QString> highlightedItemId() const { return highlightedId; }
    // Always signals the id, the same id included.
    void setHighlightedItem(const std::optional<AutocompleteItem> &item);

    QSet<QString> selectedItemIds() const { return selected; }
    void setSelectedItemIds(const QSet<QString> &ids) { selected = ids; }

    // The input asks; the menu answers.
    void requestMove(int rows) { emit moveRequested(rows); }
    void requestChoice() { emit choiceRequested(); }

signals:
    void inputValueChanged();
    void showMenuChanged();
    void highlightedItemIdChanged();
    void moveRequested(int rows);
    void choiceRequested();

private:
    QString text;
    bool open = false;
    bool writingChoice = false;
    std::optional<AutocompleteItem> highlighted;
    std::optional<QString> highlightedId;
    QSet<QString> selected;
};

} // namespace HUI
