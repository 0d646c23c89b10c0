#include "app/omnibar/OmnibarView.h"
#include "app/omnibar/AIResultView.h"
#include "app/omnibar/CustomTextField.h"
#include "app/omnibar/ResultRowContent.h"
#include "tests/HaldenKit/Gallery/GalleryTestSupport.h"
#include "tests/app/omnibar/OmnibarFixture.h"

#include "HaldenKit/Components/Button.h"
#include "HaldenKit/Components/Textarea.h"
#include "HaldenKit/Theme/ThemeEnvironment.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The view under a theme of its own, shown offscreen.
struct ViewFixture : OmnibarFixture
{
    explicit ViewFixture(const QStringList &apps = {}, const Theme &theme = Theme::light())
    {
        if (!apps.isEmpty()) {
            index.withApps(apps);
        }
        make();
        host = std::make_unique<QWidget>();
        HUI::withTheme(host.get(), theme);
        HUI::withThemeColorScheme(host.get());
        view = new OmnibarView(*model, host.get());
        host->show();
        QCoreApplication::processEvents();
    }
    QImage render()
    {
        QImage image(view->size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::transparent);
        view->render(&image);
        return image;
    }
    void save(const QString &name)
    {
        QDir().mkpath(QStringLiteral(TAVRIN_SCREENSHOT_DIR "/omnibar"));
        render().save(
            QStringLiteral(TAVRIN_SCREENSHOT_DIR "/omnibar/") + name + QStringLiteral(".png"));
    }
    QColor at(const QPoint &point) { return render().pixelColor(point * 2); }

    std::unique_ptr<QWidget> host;
    OmnibarView *view = nullptr;
};

// The colour a translucent fill shows over an opaque one.
QColor over(const QColor &top, const QColor &under)
{
    const double a = top.alphaF();
    return QColor::fromRgbF(top.redF() * a + under.redF() * (1 - a),
        top.greenF() * a + under.greenF() * (1 - a), top.blueF() * a + under.blueF() * (1 - a));
}

bool near(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2
        && std::abs(a.blue() - b.blue()) <= 2;
}

QStringList apps(int count)
{
    QStringList names;
    for (int i = 0; i < count; ++i) {
        names << QStringLiteral("Tool %1").arg(QChar(u'A' + i));
    }
    return names;
}

AIShortcut quick()
{
    return AIShortcut {QUuid::createUuid(), QStringLiteral("Make formal"),
        QStringLiteral("{{selectedText}}"), QStringLiteral("🎩"), std::nullopt};
}

TEST(OmnibarView, TheCardGrowsWithTheRowsUpToSevenThenScrolls)
{
    struct Row
    {
        const char *name;
        int apps;
        QString query;
        int listHeight;
    };
    const Row rows[] = {
        {"no rows: the search bar alone", 0, QString(), 0},
        {"three rows", 3, QStringLiteral("tool"), 3 * 56},
        {"seven rows", 7, QStringLiteral("tool"), 7 * 56},
        {"eight rows scroll", 8, QStringLiteral("tool"), 504},
    };
    for (const Row &row : rows) {
        ViewFixture f(apps(row.apps));
        f.model->setSearchText(row.query);
        const int card = 52 + (row.listHeight ? 1 + row.listHeight : 0);
        EXPECT_EQ(f.view->size(), QSize(688, 48 + card)) << row.name;
        EXPECT_EQ(f.view->resultList()->isVisible(), row.listHeight > 0) << row.name;
        EXPECT_EQ(int(f.view->visibleRows().size()), f.model->results().size()) << row.name;
        if (row.apps == 8) {
            EXPECT_EQ(f.view->resultList()->height(), 504) << row.name;
            EXPECT_FALSE(f.view->resultList()->verticalScrollBar()->isVisible()) << row.name;
            f.save(QStringLiteral("scroll"));
        }
    }
    ViewFixture empty;
    EXPECT_EQ(empty.view->size(), QSize(688, 100));
    empty.save(QStringLiteral("empty"));
}

TEST(OmnibarView, RowsReuseTheirWidgetsAndAMultiLineSnippetGrowsItsRow)
{
    ViewFixture f(apps(3));
    f.model->setSearchText(QStringLiteral("tool"));
    const std::vector<ResultRowContent *> before = f.view->visibleRows();
    f.model->setSearchText(QStringLiteral("tool b"));
    ASSERT_FALSE(f.view->visibleRows().empty());
    EXPECT_EQ(f.view->visibleRows()[0], before[0]) << "a keystroke refills rows, it makes none";

    TextSnippet snippet {QUuid::createUuid(), QStringLiteral("Address"), {},
        QStringLiteral("1 Road\n2 Town\n3 Land"), true};
    f.index.snippets = {snippet};
    f.index.indexer->reindexSnippets();
    f.model->setSearchText(QStringLiteral("address"));
    ASSERT_EQ(f.view->visibleRows().size(), 1u);
    EXPECT_GT(f.view->visibleRows()[0]->height(), 56);
    EXPECT_EQ(f.view->size().height(), 48 + 52 + 1 + f.view->visibleRows()[0]->height());
}

TEST(OmnibarView, KeysMoveTheSelectionAndReturnRunsItOnce)
{
    ViewFixture f(apps(3));
    f.model->setSearchText(QStringLiteral("tool"));
    CustomTextField *field = f.view->searchField();
    QTest::keyClick(field, Qt::Key_Down);
    QTest::keyClick(field, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(f.model->selectedIndex(), 2);
    QTest::keyClick(field, Qt::Key_Up);
    EXPECT_EQ(f.model->selectedIndex(), 1);
    EXPECT_TRUE(f.view->visibleRows()[1]->isSelected());
    EXPECT_FALSE(f.view->visibleRows()[2]->isSelected());
    QTest::keyClick(field, Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_EQ(f.launches.size(), 1u);
    EXPECT_EQ(f.launches[0].path, QStringLiteral("/usr/share/applications/tool-b.desktop"));
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(f.hides, 2) << "one for the launch, one for Escape";

    // A click runs the clicked row, selecting it first.
    f.model->setSearchText(QStringLiteral("tool"));
    ResultRowContent *third = f.view->visibleRows()[2];
    QTest::mouseClick(third, Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_EQ(f.launches.size(), 2u);
    EXPECT_EQ(f.launches[1].path, QStringLiteral("/usr/share/applications/tool-c.desktop"));

    f.model->setSearchText(QStringLiteral("x"));
    EXPECT_TRUE(f.view->clearButton()->isVisible());
    QTest::mouseClick(f.view->clearButton(), Qt::LeftButton);
    EXPECT_TRUE(f.model->searchText().isEmpty());
    EXPECT_FALSE(f.view->clearButton()->isVisible());
}

TEST(OmnibarView, TheLastRowsHighlightStopsAtTheCardsRoundedCorners)
{
    ViewFixture f(apps(3));
    f.model->setSearchText(QStringLiteral("tool"));
    ASSERT_EQ(f.view->visibleRows().size(), 3u);
    const QRect card = f.view->cardRect();
    // The corner pixels outside the rounded edge, and one inside the last row.
    const QPoint corners[]
        = {card.bottomLeft() + QPoint(1, -1), card.bottomRight() + QPoint(-1, -1)};
    const QPoint inside(card.center().x(), card.bottom() - 2);
    const QColor cornerUnselected[] = {f.at(corners[0]), f.at(corners[1])};
    const QColor insideUnselected = f.at(inside);
    f.model->setSelectedIndex(2);
    EXPECT_NE(f.at(inside), insideUnselected) << "the last row is highlighted";
    EXPECT_EQ(f.at(corners[0]), cornerUnselected[0])
        << "nothing of the highlight past the left corner";
    EXPECT_EQ(f.at(corners[1]), cornerUnselected[1])
        << "nothing of the highlight past the right corner";
}

// Under each of the nine themes: the rows paint their own tokens, and a picture of each.
class OmnibarViewThemes : public testing::TestWithParam<QString>
{
};

TEST_P(OmnibarViewThemes, RowsDrawSelectionAndTheirPictureByPriority)
{
    const Theme theme = *Theme::named(GetParam());
    ViewFixture f(apps(2), theme);
    f.model->setSearchText(QStringLiteral("tool"));
    const QRect first = f.view->visibleRows()[0]->geometry().translated(
        f.view->visibleRows()[0]->mapTo(f.view, QPoint(0, 0)) - f.view->visibleRows()[0]->pos());
    const QColor selected
        = over(theme.selection.bgColor.toQColor(), theme.bgColor.default_.toQColor());
    EXPECT_TRUE(near(f.at(first.topLeft() + QPoint(first.width() / 2, 2)), selected));
    const QRect second = first.translated(0, first.height());
    EXPECT_TRUE(near(
        f.at(second.topLeft() + QPoint(second.width() / 2, 2)), theme.bgColor.default_.toQColor()));
    EXPECT_EQ(f.at(QPoint(12, 12)).alpha(), 0) << "the margin outside the shadow is clear";
    if (theme.name == Theme::light().name) {
        f.save(QStringLiteral("results"));
    }
    gallery_support::saveGalleryImage(f.render(), QStringLiteral("omnibar-results"), theme);

    OmnibarResult row;
    row.title = QStringLiteral("T");
    ResultRowContent plain;
    HUI::withTheme(&plain, theme);
    plain.setResult(row, false);
    EXPECT_EQ(plain.heightForWidth(640), 56)
        << "one line of title: the 40-point picture and its padding";
}

INSTANTIATE_TEST_SUITE_P(AllThemes, OmnibarViewThemes,
    testing::ValuesIn(gallery_support::themeNames()), gallery_support::themeTestName);

// A row keeps each emoji it has drawn as a picture; what it shows must be what drawing the
// emoji as text in the row's place shows, at either scale and in either colour scheme.
TEST(OmnibarView, AnEmojiPictureShowsWhatTheEmojiDrawnAsTextShows)
{
    struct Case
    {
        const char *name;
        QString emoji;
        QString theme;
        qreal ratio;
    };
    const Case cases[] = {
        {"a colour emoji", QStringLiteral("🎩"), Theme::light().name, 1},
        {"a flag at twice the scale", QStringLiteral("🇨🇳"), Theme::light().name, 2},
        {"a colour emoji in the dark", QStringLiteral("✍️"), Theme::dark().name, 1},
        {"a letter, drawn in the text colour", QStringLiteral("A"), Theme::dark().name, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Theme theme = *Theme::named(c.theme);
        ResultRowContent row;
        HUI::withTheme(&row, theme);
        OmnibarResult result;
        result.title = QStringLiteral("Make formal");
        result.emoji = c.emoji;
        row.setResult(result, false);
        row.resize(640, row.heightForWidth(640));
        const QColor background = theme.bgColor.default_.toQColor();
        const auto blank = [&] {
            QImage image(row.size() * c.ratio, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(c.ratio);
            image.fill(background);
            return image;
        };
        const int side = qRound(theme.size().control.large.size);
        const QRect picture(int(theme.spacing().large), (row.height() - side) / 2, side, side);
        QImage expected = blank();
        {
            QPainter painter(&expected);
            painter.setRenderHint(QPainter::Antialiasing);
            QFont font = theme.typography().titleLarge().font();
            font.setFamilies({QStringLiteral("Noto Color Emoji"), font.family()});
            painter.setFont(font);
            painter.setPen(theme.fgColor.default_.toQColor());
            painter.drawText(picture, Qt::AlignCenter, c.emoji);
        }
        // Up to the title's left edge, the whole height of the row.
        const QRect compared
            = QRect(0, 0, picture.right() + 1 + int(theme.spacing().small) / 2, row.height());
        const QRect pixels(compared.topLeft() * c.ratio, compared.size() * c.ratio);
        for (const char *pass : {"first paint", "drawn again"}) {
            QImage shown = blank();
            row.render(&shown, QPoint(), QRegion(), QWidget::DrawChildren);
            EXPECT_EQ(shown.copy(pixels), expected.copy(pixels)) << pass;
        }
    }
}

TEST(OmnibarView, TheCalculatorAndTheBadgesShow)
{
    ViewFixture f(apps(2));
    f.model->setSearchText(QStringLiteral("12*12"));
    ASSERT_FALSE(f.model->results().isEmpty());
    EXPECT_EQ(f.model->results().at(0).badge, QStringLiteral("Calculator"));
    f.save(QStringLiteral("calculator"));
}

TEST(AIResultView, WithoutSelectedTextItAsksForInputThatMustNotBeBlank)
{
    ViewFixture f;
    f.captured = std::nullopt;
    f.model->executeAIShortcut(quick());
    ASSERT_TRUE(OmnibarFixture::settle([&] { return f.model->needsManualTextInput(); }));
    AIResultView *ai = f.view->aiResultView();
    EXPECT_TRUE(ai->isVisible());
    EXPECT_EQ(ai->shownState(), AIResultView::State::manualInput);
    EXPECT_TRUE(ai->runButton()->isVisible());
    EXPECT_FALSE(ai->runButton()->isEnabled());
    EXPECT_FALSE(ai->buttonGroup()->isVisible());
    ASSERT_NE(ai->inputArea(), nullptr);
    QTest::keyClicks(ai->inputArea()->editor(), QStringLiteral("  "));
    QTest::keyClick(ai->inputArea()->editor(), Qt::Key_Return);
    EXPECT_EQ(f.model->manualInputText(), QStringLiteral("  \n"))
        << "Return is a line break in the input area";
    EXPECT_FALSE(ai->runButton()->isEnabled()) << "blank input cannot run";
    f.save(QStringLiteral("ai-input"));
    QTest::keyClick(ai->inputArea()->editor(), Qt::Key_Escape);
    EXPECT_FALSE(f.model->showAIResultView()) << "Escape in the input area leaves the view";
}

// Every control is a Tab stop in the order it is read, the input area left by Ctrl+Tab. Back
// and Run were no stops at all, and the body, rebuilt after the footer, would come last.
TEST(AIResultView, TabReachesEveryControlInReadingOrder)
{
    ViewFixture f;
    f.host->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.host.get()));
    const auto tabs = [](int presses) {
        QList<QWidget *> order;
        for (int i = 0; i < presses; ++i) {
            QWidget *at = QApplication::focusWidget();
            const bool text = qobject_cast<QPlainTextEdit *>(at) != nullptr;
            QTest::keyClick(at, Qt::Key_Tab, text ? Qt::ControlModifier : Qt::NoModifier);
            order << QApplication::focusWidget();
        }
        return order;
    };
    f.captured = std::nullopt;
    f.model->executeAIShortcut(quick());
    ASSERT_TRUE(OmnibarFixture::settle([&] { return f.model->needsManualTextInput(); }));
    AIResultView *ai = f.view->aiResultView();
    QTest::keyClicks(ai->inputArea()->editor(), QStringLiteral("teh text"));
    ASSERT_EQ(QApplication::focusWidget(), ai->inputArea()->editor());
    EXPECT_EQ(tabs(4),
        (QList<QWidget *> {ai->runButton(), ai, ai->backButton(), ai->inputArea()->editor()}));

    f.ai.service.enqueue("/chat/completions", OmnibarFixture::answer(QStringLiteral("the text")));
    QTest::keyClick(ai->inputArea()->editor(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(OmnibarFixture::settle([&] { return !f.model->aiResultText().isEmpty(); }));
    ASSERT_EQ(ai->shownState(), AIResultView::State::result);
    ai->setFocus();
    EXPECT_EQ(
        tabs(4), (QList<QWidget *> {ai->backButton(), ai->copyButton(), ai->replaceButton(), ai}));
    ai->copyButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(ai->copyButton(), Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), ai->backButton()) << "Shift+Tab goes back";
}

TEST(AIResultView, KeysActInEveryStateButPasteNeedsAnAnswer)
{
    ViewFixture f;
    f.ai.service.enqueue(
        "/chat/completions", OmnibarFixture::answer(QStringLiteral("Dear Sir,"), 400));
    f.model->executeAIShortcut(quick());
    AIResultView *ai = f.view->aiResultView();
    ASSERT_TRUE(OmnibarFixture::settle([&] { return f.chats().size() == 1; }));
    EXPECT_EQ(ai->shownState(), AIResultView::State::loading);
    EXPECT_FALSE(ai->buttonGroup()->isVisible());
    f.save(QStringLiteral("ai-loading"));
    QTest::keyClick(ai, Qt::Key_Return);
    EXPECT_TRUE(f.model->showAIResultView()) << "Return while loading pastes nothing";

    ASSERT_TRUE(OmnibarFixture::settle([&] { return !f.model->aiResultText().isEmpty(); }));
    EXPECT_EQ(ai->shownState(), AIResultView::State::result);
    EXPECT_TRUE(ai->replaceButton()->isEnabled());
    EXPECT_TRUE(ai->answerLabel()->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_EQ(ai->answerLabel()->focusPolicy(), Qt::NoFocus);
    f.save(QStringLiteral("ai-answer"));
    QTest::keyClick(ai, Qt::Key_Return);
    EXPECT_FALSE(f.model->showAIResultView());
    f.advance(OmnibarViewModel::pasteDelayMs);
    EXPECT_EQ(f.pastes, QStringList {QStringLiteral("Dear Sir,")});

    f.ai.setKey(std::nullopt);
    f.model->executeAIShortcut(quick());
    ASSERT_TRUE(OmnibarFixture::settle([&] { return !f.model->aiResultText().isEmpty(); }));
    EXPECT_EQ(ai->shownState(), AIResultView::State::errorWithAction);
    EXPECT_FALSE(ai->replaceButton()->isEnabled()) << "an error never replaces the selection";
    EXPECT_TRUE(ai->copyButton()->isEnabled());
    f.save(QStringLiteral("ai-no-key"));
    QTest::keyClick(ai, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), OmnibarViewModel::noAPIKeyText);
    EXPECT_FALSE(f.model->showAIResultView());
}

} // namespace
