/*
 * Drives a text field whose typed text filters a list of suggestions shown in an overlay panel,
 * and checks what ends up visible, highlighted and selected. The input, the menu and the overlay
 * meet in the state object of the container that holds them, which carries the typed text, the
 * open flag and the highlighted id. The tests built on the fixture send keys to the field and read
 * the outcome from that state, from the menu's rows and from the selection binding. They need the
 * window shown, active and focused before the first key. The other tests call the filter, the
 * state, the overlay or the menu without a window.
 */
#include "ComponentTestSupport.h"

#include "HaldenKit/Components/Autocomplete.h"
#include "HaldenKit/Components/AutocompleteInput.h"
#include "HaldenKit/Components/AutocompleteMenu.h"
#include "HaldenKit/Components/AutocompleteOverlay.h"

#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using namespace HUI;

namespace {

// The filter tests lean on the mixed case, the unsorted order and Papaya, which has "ap" inside
// but not in front: typing "ap" has to leave Apricot and apple, in that order. An id is the text
// in lower case, so Apricot is reported as "apricot".
std::vector<AutocompleteItem> fruit()
{
    std::vector<AutocompleteItem> items;
    for (const char *name : {"Apricot", "Grape", "apple", "Papaya", "Banana"}) {
        items.push_back({QString::fromLatin1(name).toLower(), QString::fromLatin1(name)});
    }
    return items;
}

// Rows count what the filter left, not positions in the full list: with "gr" typed, row 0 is Grape
// although it is the second item of fruit().
QStringList shownTexts(const AutocompleteMenu &menu)
{
    QStringList out;
    for (int row = 0; row < int(menu.filteredRows().size()); ++row) {
        out << menu.itemAtRow(row).text;
    }
    return out;
}

// An input above an overlay holding a menu, in one container, shown in an active window.
struct Fixture
{
    explicit Fixture(AutocompleteSelectionVariant variant = AutocompleteSelectionVariant::single,
        std::optional<Binding<QString>> value = std::nullopt)
    {
        auto *layout = new QVBoxLayout(&window);
        container = new Autocomplete;
        auto *inner = new QVBoxLayout(container);
        input = new AutocompleteInput(QStringLiteral("Fruit"), std::move(value));
        menu = new AutocompleteMenu(fruit(), selected, variant);
        // Every report becomes one string of ids joined by commas, so a test can compare the
        // number, the order and the content of the reports in a single list. The callback holds
        // the address of this fixture, which therefore has to stay where it was built.
        menu->onSelectedChange([this](const std::vector<AutocompleteItem> &items) {
            QStringList ids;
            for (const AutocompleteItem &item : items) {
                ids << item.id;
            }
            reported << ids.join(',');
        });
        overlay = new AutocompleteOverlay(menu);
        inner->addWidget(input);
        inner->addWidget(overlay);
        layout->addWidget(container);
        window.resize(360, 400);
        window.show();
        // Focus belongs to the active window, so the window is activated before the field asks for
        // it; the hasFocus() checks depend on this order.
        QApplication::setActiveWindow(&window);
        input->editor()->setFocus();
        // Lets the pending show and focus events run, so that the first key of a test meets a
        // settled window.
        QCoreApplication::processEvents();
    }
    AutocompleteState &state() const { return *container->state(); }
    QLineEdit *field() const { return input->editor(); }
    QListView *listView() const { return menu->listView(); }

    QWidget window;
    // The menu gets a copy of this binding, and copies share one value, so a choice made in the
    // menu can be read here.
    Binding<QSet<QString>> selected;
    QStringList reported;
    // Container, input and overlay become children of the window through the layouts, so these
    // pointers are valid as long as the window is and must not be deleted by a test.
    Autocomplete *container;
    AutocompleteInput *input;
    AutocompleteMenu *menu;
    AutocompleteOverlay *overlay;
};

TEST(Autocomplete, FilterIsACaseBlindPrefixOnWholeCharacters)
{
    struct Case
    {
        const char *name;
        QString text;
        QString query;
        bool matches;
    };
    // The last four rows are about characters made of several code points. An accented letter
    // matches whether it is stored as one code point or as letter plus accent, yet a bare "e" does
    // not match "e" plus accent, although its code is a prefix of the longer sequence. A flag is a
    // pair of code points, and one of the pair is no match either.
    const Case cases[] = {
        {"prefix", "Apricot", "ap", true},
        {"either case", "apple", "AP", true},
        {"not inside", "Papaya", "ap", false},
        {"empty query", "Grape", "", true},
        {"the whole text", "apple", "APPLE", true},
        {"a text shorter than the query", "ap", "apple", false},
        {"an empty text", "", "a", false},
        {"the same first letter only", "apricot", "apple", false},
        {"no trim", "apple", " ap", false},
        {"decomposed query, composed text", "\u00e9clair", "e\u0301", true},
        {"composed query, decomposed text", "e\u0301clair", "\u00e9", true},
        {"a bare letter does not match its accented form", "e\u0301clair", "e", false},
        {"half a flag is no prefix", "\U0001F1EF\U0001F1F5 Japan", "\U0001F1EF", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The list holds one key, so the result has one entry on a match and none otherwise.
        EXPECT_EQ(autocompleteMatches({autocompleteKey(c.text)}, c.query).size() == 1, c.matches);
    }
}

TEST(Autocomplete, HighlightingAnItemAlwaysSignalsItsId)
{
    AutocompleteState state;
    int signalCount = 0;
    QObject::connect(&state, &AutocompleteState::highlightedItemIdChanged, [&] { ++signalCount; });
    AutocompleteItem item {QStringLiteral("a"), QStringLiteral("Apple")};
    state.setHighlightedItem(item);
    // The text changes while the id stays. The signal has to come all the same, since the item
    // behind the id is a different one now.
    item.text = QStringLiteral("Apple pie");
    state.setHighlightedItem(item);
    EXPECT_EQ(signalCount, 2) << "the same id again";
    EXPECT_EQ(state.highlightedItemId(), QStringLiteral("a"));
    state.setHighlightedItem(std::nullopt);
    EXPECT_EQ(state.highlightedItemId(), std::nullopt);
    // Items are equal when their ids are equal; the text takes no part.
    EXPECT_EQ(AutocompleteItem("a", "x"), AutocompleteItem("a", "y"));
    EXPECT_NE(AutocompleteItem("a", "x"), AutocompleteItem("b", "x"));
}

// The keyboard from the input alone: typing opens and narrows, Down and Up move the highlight
// and stop at the ends, Return chooses, Escape clears and then closes.
TEST(Autocomplete, KeysOpenMoveAndChooseWithTheFocusInTheInput)
{
    Fixture f;
    EXPECT_FALSE(f.overlay->isVisible()) << "closed until something happens";
    // Two keystrokes, each filtering again; the highlight then sits on the first remaining row
    // without an arrow key.
    QTest::keyClicks(f.field(), QStringLiteral("ap"));
    EXPECT_TRUE(f.state().showMenu());
    EXPECT_TRUE(f.overlay->isVisible());
    EXPECT_EQ(f.state().inputValue(), QStringLiteral("ap"));
    EXPECT_EQ(shownTexts(*f.menu), (QStringList {"Apricot", "apple"}));
    EXPECT_EQ(f.menu->highlightedIndex(), 0);
    EXPECT_EQ(f.state().highlightedItemId(), QStringLiteral("apricot"));

    QTest::keyClick(f.field(), Qt::Key_Down);
    EXPECT_EQ(f.menu->highlightedIndex(), 1);
    QTest::keyClick(f.field(), Qt::Key_Down);
    EXPECT_EQ(f.menu->highlightedIndex(), 1) << "stops at the last row";
    EXPECT_EQ(f.state().highlightedItemId(), QStringLiteral("apple"));
    // From row 1 the first Up reaches row 0 and the second is held there.
    QTest::keyClick(f.field(), Qt::Key_Up);
    QTest::keyClick(f.field(), Qt::Key_Up);
    EXPECT_EQ(f.menu->highlightedIndex(), 0);
    // Back to row 1, so that Return has to pick apple and not just the first row.
    QTest::keyClick(f.field(), Qt::Key_Down);
    EXPECT_TRUE(f.field()->hasFocus());

    QTest::keyClick(f.field(), Qt::Key_Return);
    EXPECT_EQ(f.selected.get(), QSet<QString> {QStringLiteral("apple")});
    EXPECT_EQ(f.reported, QStringList {"apple"});
    EXPECT_FALSE(f.state().showMenu()) << "a single choice closes the panel";
    EXPECT_EQ(f.field()->text(), QStringLiteral("apple"));
    EXPECT_FALSE(f.overlay->isVisible()) << "and writing its text does not reopen it";

    QTest::keyClick(f.field(), Qt::Key_Down);
    EXPECT_TRUE(f.state().showMenu()) << "Down opens a closed panel";
    EXPECT_EQ(f.menu->highlightedIndex(), 0);
    // The field still holds "apple" from the choice. The first Escape spends itself on that text,
    // and the panel stays open with all five rows; the second one finds no text and closes.
    QTest::keyClick(f.field(), Qt::Key_Escape);
    EXPECT_EQ(f.field()->text(), QString()) << "Escape with text clears it";
    EXPECT_TRUE(f.state().showMenu());
    EXPECT_EQ(shownTexts(*f.menu).size(), 5);
    QTest::keyClick(f.field(), Qt::Key_Escape);
    EXPECT_FALSE(f.state().showMenu()) << "Escape without text closes";

    // No item starts with "zz", so the menu shows its empty content and no id stays highlighted.
    // Return then has nothing to choose, and the earlier report remains the single one.
    QTest::keyClicks(f.field(), QStringLiteral("zz"));
    EXPECT_EQ(f.menu->content(), AutocompleteMenu::Content::empty);
    EXPECT_EQ(f.state().highlightedItemId(), std::nullopt);
    QTest::keyClick(f.field(), Qt::Key_Return);
    EXPECT_EQ(f.reported.size(), 1) << "Return over no rows chooses nothing";
}

// The letter and the rows it leaves are one picture, and no later frame draws the rows again.
TEST(Autocomplete, AKeyShowsItsRowsInTheFrameThatShowsTheLetter)
{
    Fixture f;
    // The first letter opens the panel ahead of the measurement, so the key under test meets a
    // list that is already on screen.
    QTest::keyClicks(f.field(), QStringLiteral("a"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.listView()));
    // Runs what the opening left queued; otherwise those paints would be counted against the next
    // key.
    QTest::qWait(0);
    FrameLog log(&f.window, {f.field(), f.listView()->viewport()});
    QTest::keyClick(f.field(), Qt::Key_P);
    // The first frame after the key, before anything else queued runs.
    QCoreApplication::sendPostedEvents(&f.window, QEvent::UpdateRequest);
    EXPECT_EQ(log.painted.value(f.field()), QList<int> {1});
    // The marker: a repaint of the field asked for after whatever the key left queued.
    QTimer::singleShot(0, f.field(), [&] { f.field()->update(); });
    // A second entry for the field means the marker has been painted, and with it anything the key
    // had queued before it. Without this wait the next check could pass just because a late
    // repaint had not come yet.
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.painted.value(f.field()).size() == 2; }, 2000));
    EXPECT_EQ(log.painted.value(f.listView()->viewport()), QList<int> {1});
    EXPECT_EQ(shownTexts(*f.menu), (QStringList {"Apricot", "apple"}));
}

TEST(Autocomplete, MultipleChoicesToggleAndReportInItemOrder)
{
    Fixture f(AutocompleteSelectionVariant::multiple);
    QTest::keyClicks(f.field(), QStringLiteral("b"));
    f.menu->selectRow(0); // Banana
    EXPECT_TRUE(f.state().showMenu()) << "the panel stays open";
    EXPECT_EQ(f.field()->text(), QString()) << "the text is emptied for the next one";
    QTest::keyClicks(f.field(), QStringLiteral("ap"));
    f.menu->selectRow(0); // Apricot
    QTest::keyClicks(f.field(), QStringLiteral("b"));
    // A second choice of the same item takes it out again. Banana was chosen before Apricot, yet
    // the middle report reads "apricot,banana": the order comes from the item list, not from the
    // clicks.
    f.menu->selectRow(0); // Banana again
    EXPECT_EQ(f.reported, (QStringList {"banana", "apricot,banana", "apricot"}));
    EXPECT_TRUE(f.menu->showsIndicator());
}

TEST(Autocomplete, ClicksOnRowsChooseAndClicksBesideThePanelClose)
{
    Fixture f;
    QTest::keyClicks(f.field(), QStringLiteral("g"));
    // The panel needs its layout before its rectangle and the rows can be measured.
    QCoreApplication::processEvents();
    const QRect panel = f.overlay->panelRect();
    ASSERT_TRUE(panel.isValid());
    QListView *list = f.menu->listView();
    // visualRect() answers in viewport coordinates, so the click goes to the viewport and not to
    // the list view around it.
    const QRect firstRow = list->visualRect(list->model()->index(0, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, firstRow.center());
    EXPECT_EQ(f.selected.get(), QSet<QString> {QStringLiteral("grape")});
    EXPECT_FALSE(f.state().showMenu());

    QTest::keyClick(f.field(), Qt::Key_Down);
    ASSERT_TRUE(f.overlay->isVisible());
    QTest::mouseClick(f.overlay, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_FALSE(f.state().showMenu()) << "the margin around the panel is backdrop";
    EXPECT_TRUE(f.field()->hasFocus());
}

TEST(Autocomplete, OverlaySizesFromTheOverlayTokens)
{
    const Theme &t = Theme::default_();
    // Any widget can be the content, so the sizes are tested without a menu.
    AutocompleteOverlay overlay(new QWidget);
    EXPECT_EQ(overlay.panelWidth(), std::nullopt);
    EXPECT_EQ(overlay.panelMaxHeight(), t.size().overlay.height.medium);
    // An automatic height is reported as no value, meaning no limit, and not as zero.
    overlay.width(HUI::OverlayWidth::large).maxHeight(HUI::OverlayHeight::auto_);
    EXPECT_EQ(overlay.panelWidth(), t.size().overlay.width.large);
    EXPECT_EQ(overlay.panelMaxHeight(), std::nullopt);
}

// Typed text reaches the caller also while its string is empty, and two containers never
// share anything.
TEST(Autocomplete, ClientTextKeepsWhatIsTypedAndContainersStayApart)
{
    Binding<QString> client;
    Fixture f(AutocompleteSelectionVariant::single, client);
    Fixture other;
    // The second fixture has activated its own window and focused its own field, so the focus is
    // asked for again.
    f.input->editor()->setFocus();
    QTest::keyClicks(f.field(), QStringLiteral("pa"));
    EXPECT_EQ(client.get(), QStringLiteral("pa"));
    EXPECT_EQ(f.state().inputValue(), QStringLiteral("pa"));
    EXPECT_FALSE(other.state().showMenu());
    // A write from outside travels the other way, from the binding into the field; the Escape
    // after it has to clear field, binding and state together.
    client.set(QStringLiteral("papaya"));
    EXPECT_EQ(f.field()->text(), QStringLiteral("papaya")) << "the caller's string shows";
    QTest::keyClick(f.field(), Qt::Key_Escape);
    EXPECT_EQ(client.get(), QString());
    EXPECT_EQ(f.state().inputValue(), QString());
}

TEST(Autocomplete, PartsFollowTheirContainerAfterAReparent)
{
    Autocomplete first;
    Autocomplete second;
    auto *menu = new AutocompleteMenu(
        fruit(), Binding<QSet<QString>>(), AutocompleteSelectionVariant::single, &first);
    EXPECT_EQ(menu->state(), first.state());
    menu->setParent(&second);
    EXPECT_EQ(menu->state(), second.state());
    // The text is set on the second container's state, and the menu built under the first one
    // filters by it, which shows that it listens to its present container and not merely points to
    // it.
    second.state()->setInputValue(QStringLiteral("gr"));
    EXPECT_EQ(shownTexts(*menu), QStringList {"Grape"});
}

TEST(Autocomplete, TenThousandSuggestionsAreRowsNotWidgets)
{
    std::vector<AutocompleteItem> many;
    for (int i = 0; i < 10000; ++i) {
        many.push_back({QString::number(i), QStringLiteral("application %1").arg(i)});
    }
    Autocomplete container;
    auto *menu = new AutocompleteMenu(std::move(many), Binding<QSet<QString>>(),
        AutocompleteSelectionVariant::single, &container);
    // With one widget per suggestion this count would be above ten thousand.
    EXPECT_LT(menu->findChildren<QWidget *>().size(), 20);
    container.state()->setInputValue(QStringLiteral("application 99"));
    EXPECT_EQ(menu->filteredRows().size(), 111u); // 99, 990–999, 9900–9999
}

} // namespace
