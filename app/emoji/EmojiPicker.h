#pragma once

#include "app/emoji/EmojiDataManager.h"

#include "HaldenKit/Components/Binding.h"
#include "HaldenKit/Theme/ThemeClient.h"

#include <QWidget>

class QLineEdit;
class QListView;
class QScrollArea;

namespace HUI {
class Pressable;
}

// Chooses one emoji of the shipped data: a search field, a bar of category buttons (hidden
// while searching) and a grid. Clicking an emoji, or Enter on the grid's current one, writes
// its text to selectedEmoji and clears isPresented.
//
//     auto *picker = new EmojiPicker(shortcut.emoji, pickerShown);
class EmojiPicker
    : public QWidget
    , public HUI::ThemeClient
{
    Q_OBJECT
public:
    static constexpr int pickerWidth = 340;
    static constexpr int gridHeight = 280;
    static constexpr int categoryBarHeight = 48;
    static constexpr int columnCount = 9;
    static constexpr int cellSide = 32;
    static constexpr int columnGap = 4;
    static constexpr int rowGap = 8;

    EmojiPicker(HUI::Binding<QString> selectedEmoji, HUI::Binding<bool> isPresented,
        const EmojiDataManager &emojiManager = EmojiDataManager::shared(),
        QWidget *parent = nullptr);

    // The bar's glyph for a category id; a folder for ids it does not know.
    static QString categoryIcon(const QString &categoryId);

    // Back to an empty search on "people", as every opening starts.
    void reset();

    QString searchText() const;
    void setSearchText(const QString &text);
    QString selectedCategory() const { return category; }
    void setSelectedCategory(const QString &categoryId);
    // What the grid shows: search results while searching, else the selected category.
    QList<const EmojiData::Emoji *> filteredEmojis() const;
    void selectEmoji(const EmojiData::Emoji &emoji);

    QLineEdit *searchField() const { return field; }
    HUI::Pressable *clearButton() const { return clear; }
    QWidget *categoryBar() const;
    // One per category of the data, in order; each has the category id as its object name and
    // a boolean "isSelected" property.
    QList<HUI::Pressable *> categoryButtons() const { return buttons; }
    QListView *grid() const { return gridView; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void themeChanged() override;

private:
    void refresh();
    void restyle();

    HUI::Binding<QString> selected;
    HUI::Binding<bool> presented;
    const EmojiDataManager &manager;
    QString category = QStringLiteral("people");
    QWidget *searchBox;
    QLineEdit *field;
    HUI::Pressable *clear;
    QScrollArea *bar;
    QList<HUI::Pressable *> buttons;
    QListView *gridView;
    class EmojiGridModel *model;
};
