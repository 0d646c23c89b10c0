/*
 * Exercises the emoji picker by itself and as a popup opened by EmojiPickerModifier. The picker
 * shares two bindings with its caller: choosing an emoji writes the selected one and sets the
 * shown one to false, which is how the tests see a choice or a close. PickerFixture holds both
 * bindings and a picker over a given data manager, and reads the grid through its model. Most
 * tests use the small emoji file, whose order and names are known; the rendering test uses the
 * shipped data.
 */
#include "app/emoji/EmojiPicker.h"
#include "app/emoji/EmojiPickerModifier.h"
#include "tests/HaldenKit/Components/OverlayFixture.h"
#include "tests/app/emoji/EmojiFixture.h"

#include "HaldenKit/Components/AnchoredOverlay.h"
#include "HaldenKit/Components/Button.h"
#include "HaldenKit/Components/Overlay.h"
#include "HaldenKit/Components/PortalContainerView.h"
#include "HaldenKit/Components/Pressable.h"
#include "HaldenKit/Theme/ThemeEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QListView>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Fits the widget to its content and draws it onto a transparent image. Pending events run first
// so that the latest change is laid out before the size is taken.
QImage render(QWidget *widget)
{
    QCoreApplication::processEvents();
    widget->adjustSize();
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

void saveScreenshot(const QImage &image, const QString &name)
{
    const QString dir = QStringLiteral(TAVRIN_SCREENSHOT_DIR "/emoji");
    QDir().mkpath(dir);
    image.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

struct PickerFixture
{
    // The manager is passed by reference and belongs to the test, which declares it before the
    // fixture so that it outlives the picker.
    explicit PickerFixture(const EmojiDataManager &manager) : picker(selected, shown, manager)
    {
        picker.adjustSize();
    }

    QStringList gridNames() const
    {
        QStringList list;
        auto *model = picker.grid()->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            // The tooltip holds the emoji's name, which reads better in a failed comparison than
            // the glyph in the display role.
            list << model->index(row, 0).data(Qt::ToolTipRole).toString();
        }
        return list;
    }
    // Returns all selected buttons rather than the first, so comparing with a single name also
    // proves that the others are not selected.
    QStringList selectedButtons() const
    {
        QStringList list;
        for (auto *button : picker.categoryButtons()) {
            if (button->property("isSelected").toBool()) {
                list << button->objectName();
            }
        }
        return list;
    }
    // Clicks 16 pixels in from the cell's top left corner. visualRect() is in viewport
    // coordinates, so the click has to go to the viewport and not to the grid itself.
    void clickCell(int row)
    {
        QListView *grid = picker.grid();
        const QRect cell = grid->visualRect(grid->model()->index(row, 0));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.topLeft() + QPoint(16, 16));
    }

    // The bindings stand before the picker because members are initialised in this order and the
    // picker's constructor takes both.
    HUI::Binding<QString> selected {QString()};
    HUI::Binding<bool> shown {true};
    EmojiPicker picker;
};

TEST(EmojiPicker, OpensOnPeopleAndSearchReplacesTheBarUntilCleared)
{
    EmojiFile file;
    const EmojiDataManager manager(file.path);
    PickerFixture f(manager);
    EXPECT_EQ(f.picker.width(), EmojiPicker::pickerWidth);
    EXPECT_EQ(f.selectedButtons(), QStringList {"people"});
    EXPECT_EQ(f.gridNames(), QStringList({"Grinning Face", "Winking Face"}));
    // The picker is not shown in this test, so isVisible() would be false for everything;
    // isHidden() tells whether the widget itself was hidden.
    EXPECT_FALSE(f.picker.categoryBar()->isHidden());
    EXPECT_TRUE(f.picker.clearButton()->isHidden());

    // A category of its own: the folder glyph, and it works like any other.
    EXPECT_EQ(EmojiPicker::categoryIcon(QStringLiteral("weird")), QString::fromUcs4(U"\U0001F4C1"));
    EXPECT_EQ(
        EmojiPicker::categoryIcon(QStringLiteral("activity")), QString::fromUcs4(U"\u26BD\uFE0F"));
    // Buttons follow the file's category order, so index 1 is "weird", which holds only the zebra.
    QTest::mouseClick(f.picker.categoryButtons().at(1), Qt::LeftButton);
    EXPECT_EQ(f.selectedButtons(), QStringList {"weird"});
    EXPECT_EQ(f.gridNames(), QStringList {"zebra"});

    QTest::keyClicks(f.picker.searchField(), QStringLiteral("e"));
    EXPECT_TRUE(f.picker.categoryBar()->isHidden());
    EXPECT_FALSE(f.picker.clearButton()->isHidden());
    // The search spans the whole file and not just the selected category: three of these four are
    // not in "weird", and Apple is in no category.
    EXPECT_EQ(f.gridNames(), QStringList({"Apple", "Grinning Face", "Winking Face", "zebra"}));

    QTest::mouseClick(f.picker.clearButton(), Qt::LeftButton);
    EXPECT_EQ(f.picker.searchText(), QString());
    EXPECT_FALSE(f.picker.categoryBar()->isHidden());
    EXPECT_EQ(f.gridNames(), QStringList {"zebra"}) << "the category picked before comes back";

    // Clearing the search kept "weird" selected; reset() goes back to the first category as well.
    f.picker.reset();
    EXPECT_EQ(f.selectedButtons(), QStringList {"people"});
}

TEST(EmojiPicker, ChoosingWritesTheFirstSkinAndCloses)
{
    EmojiFile file;
    const EmojiDataManager manager(file.path);
    struct Row
    {
        const char *name;
        const char *query;
        std::function<void(PickerFixture &)> choose;
        QString written;
    };
    // Each row starts from a fresh picker and ends with the value expected in the binding. Return
    // and the keypad's Enter are different key codes, and both must choose.
    const Row rows[] = {
        {"click", "", [](PickerFixture &f) { f.clickCell(1); }, QString::fromUcs4(U"\U0001F609")},
        {"Enter on the current cell", "",
            [](PickerFixture &f) {
                f.picker.grid()->setFocus();
                f.picker.grid()->setCurrentIndex(f.picker.grid()->model()->index(0, 0));
                QTest::keyClick(f.picker.grid(), Qt::Key_Return);
            },
            QString::fromUcs4(U"\U0001F600")},
        {"Down from the field, then Enter", "zeb",
            [](PickerFixture &f) {
                // Down moves from the field into the grid and makes a cell current, so Enter can
                // follow without a click.
                QTest::keyClick(f.picker.searchField(), Qt::Key_Down);
                QTest::keyClick(f.picker.grid(), Qt::Key_Enter);
            },
            QString::fromUcs4(U"\U0001F993")},
        {"an emoji without skins", "apple", [](PickerFixture &f) { f.clickCell(0); }, QString()},
    };
    for (const Row &row : rows) {
        PickerFixture f(manager);
        // A value that no row writes. The emoji without skins is expected to write an empty
        // string, which could not be told from no write at all if the binding started out empty.
        f.selected.set(QStringLiteral("before"));
        f.picker.setSearchText(QString::fromUtf8(row.query));
        f.picker.show();
        row.choose(f);
        EXPECT_EQ(f.selected.get(), row.written) << row.name;
        EXPECT_FALSE(f.shown.get()) << row.name;
    }
}

TEST(EmojiPicker, CellsNameTheirEmoji)
{
    EmojiFile file;
    const EmojiDataManager manager(file.path);
    PickerFixture f(manager);
    const QModelIndex first = f.picker.grid()->model()->index(0, 0);
    EXPECT_EQ(first.data(Qt::ToolTipRole).toString(), QStringLiteral("Grinning Face"));
    EXPECT_EQ(first.data(Qt::AccessibleTextRole).toString(), QStringLiteral("Grinning Face"));
    // The display role carries the glyph itself, while the tooltip and the accessible text carry
    // the name for people who cannot tell the glyph by sight.
    EXPECT_EQ(first.data(Qt::DisplayRole).toString(), QString::fromUcs4(U"\U0001F600"));
}

TEST(EmojiPicker, WithoutDataTheBarKeepsItsHeightAndTheGridIsEmpty)
{
    const EmojiDataManager manager(QStringLiteral("/nonexistent/emojis.json"));
    PickerFixture f(manager);
    EXPECT_TRUE(f.picker.categoryButtons().isEmpty());
    // The bar has no buttons to give it a height here, so the height must be fixed for the layout
    // to stay the same without data.
    EXPECT_EQ(f.picker.categoryBar()->height(), EmojiPicker::categoryBarHeight);
    EXPECT_EQ(f.gridNames(), QStringList());
    f.picker.setSearchText(QStringLiteral("face"));
    EXPECT_EQ(f.gridNames(), QStringList());
}

TEST(EmojiPicker, RendersTheShippedDataWithThemeColours)
{
    for (const Theme &theme : {Theme::light(), Theme::dark()}) {
        HUI::Binding<QString> selected;
        HUI::Binding<bool> shown(true);
        QWidget host;
        HUI::withTheme(&host, theme);
        HUI::withThemeColorScheme(&host);
        auto *picker = new EmojiPicker(selected, shown, EmojiDataManager::shared(), &host);
        // The host has no layout, so both it and the picker are given the picker's preferred size
        // by hand.
        host.resize(picker->sizeHint());
        picker->resize(picker->sizeHint());
        host.show();
        QImage image = render(&host);
        saveScreenshot(image, QStringLiteral("picker-") + theme.name);
        EXPECT_EQ(image.width(), 340);
        // x = 170 is the middle of the 340 wide picker, and y = 2 lies above the search box, on
        // the bare background.
        EXPECT_EQ(image.pixelColor(170, 2), theme.bgColor.default_.toQColor())
            << theme.name.toStdString();
        // Inside the search box, right of the placeholder.
        EXPECT_EQ(image.pixelColor(300, 30), theme.bgColor.inset.toQColor())
            << theme.name.toStdString();

        // Nine columns: the ninth emoji ends the first row, the tenth starts the next.
        QListView *grid = picker->grid();
        auto cell = [&](int row) { return grid->visualRect(grid->model()->index(row, 0)); };
        // Rows count from 0, so cell(8) is the ninth emoji and must share the first one's y, while
        // cell(9) is the tenth and must lie lower.
        EXPECT_EQ(cell(8).y(), cell(0).y());
        EXPECT_GT(cell(9).y(), cell(0).y());

        picker->setSearchText(QStringLiteral("cat"));
        saveScreenshot(render(&host), QStringLiteral("picker-search-") + theme.name);
    }
}

TEST(EmojiPickerModifier, OpensUnderTheAnchorFocusedAndEscapeClosesIt)
{
    EmojiFile file;
    const EmojiDataManager manager(file.path);
    HUI::Binding<QString> selected;
    HUI::Binding<bool> shown(false);
    // Declared after the manager and the bindings, so the window and the picker inside it are
    // destroyed while those still exist.
    OverlayWindow f;
    QWidget &window = f.window;
    auto *tile = new HUI::Button(QStringLiteral("Emoji"), [&] { shown.set(true); });
    // The modifier wraps the tile and is what goes into the page. The tile only sets the binding;
    // opening the picker is the modifier's answer to that change.
    auto *modifier = new EmojiPickerModifier(tile, selected, shown, manager);
    f.pageLayout->insertWidget(0, modifier, 0, Qt::AlignLeft | Qt::AlignTop);
    QCoreApplication::processEvents();

    QTest::mouseClick(tile, Qt::LeftButton);
    ASSERT_TRUE(shown.get());
    QCoreApplication::processEvents();
    EmojiPicker *picker = modifier->picker();
    EXPECT_TRUE(picker->isVisible());
    // Both heights are mapped to the window, since the tile and the picker have different parents
    // and their own coordinates could not be compared.
    const int tileBottom = tile->mapTo(&window, QPoint()).y() + tile->height();
    // The position and the focus may settle some event loop turns after the picker becomes
    // visible, so both are waited for rather than checked once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return picker->mapTo(&window, QPoint()).y() >= tileBottom; }))
        << picker->mapTo(&window, QPoint()).y() << " above " << tileBottom;
    EXPECT_TRUE(QTest::qWaitFor([&] { return picker->searchField()->hasFocus(); }));

    QTest::keyClicks(picker->searchField(), QStringLiteral("wink"));
    // Pressed with "wink" still in the field: one Escape closes the picker rather than just
    // clearing the text.
    QTest::keyClick(picker->searchField(), Qt::Key_Escape);
    EXPECT_FALSE(shown.get());
    QCoreApplication::processEvents();
    EXPECT_FALSE(picker->isVisible());

    // The next opening starts afresh.
    shown.set(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(picker->searchText(), QString());
    picker->setSearchText(QStringLiteral("wink"));
    QListView *grid = picker->grid();
    // The search leaves one match, so the first cell is the wink. This click shows that a picker
    // opened a second time still writes to the caller's bindings.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
        grid->visualRect(grid->model()->index(0, 0)).topLeft() + QPoint(16, 16));
    EXPECT_EQ(selected.get(), QString::fromUcs4(U"\U0001F609"));
    EXPECT_FALSE(shown.get());
}

} // namespace
