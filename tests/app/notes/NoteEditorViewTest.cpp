#include "tests/app/notes/NotesViewFixture.h"

#include "HaldenKit/Components/ActionListItem.h"
#include "HaldenKit/Components/ScaleFadeTransition.h"
#include "app/editpopup/EditPopupView.h"
#include "app/editpopup/EditPopupViewModel.h"

#include <QTimer>
#include <QVariantAnimation>

namespace {

using namespace notes_view;

class NoteEditorViewTest : public NotesViewTest
{
protected:
    NoteEditorView &pane() { return *view.editorView(); }

    void select(int from, int to)
    {
        QTextCursor cursor(text().document());
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        text().setTextCursor(cursor);
    }

    QString shownText() { return text().toPlainText(); }

    HUI::ScaleFadeTransition *popupTransition()
    {
        return pane().editPopup() ? pane().editPopup()->findChild<HUI::ScaleFadeTransition *>()
                                  : nullptr;
    }

    // Ends the popup's scale and fade at once.
    void settlePopup()
    {
        if (HUI::ScaleFadeTransition *transition = popupTransition())
            if (transition->animation()->state() != QAbstractAnimation::Stopped)
                transition->animation()->setCurrentTime(transition->animation()->duration());
    }

    HUI::ActionListItem *actionItem(const QString &label)
    {
        pane().setActionsMenuOpen(true);
        QApplication::processEvents();
        for (auto *item : view.window()->findChildren<HUI::ActionListItem *>())
            if (item->item().label == label && item->isVisible())
                return item;
        return nullptr;
    }

    void choose(const QString &label)
    {
        HUI::ActionListItem *item = actionItem(label);
        ASSERT_NE(item, nullptr) << label.toStdString();
        QTest::mouseClick(item, Qt::LeftButton);
        QApplication::processEvents();
    }
};

TEST(EditPopupPlacement, CentredOnTheSelectionInsideTheAreaAndUnderItWhenThereIsRoom)
{
    const QSize popup(260, 200);
    struct Case
    {
        const char *name;
        QSize area;
        QRect anchor;
        QPoint centre;
    };
    // The popup's centre x is clamped to [140, W - 140].
    const Case cases[] = {
        {"far left, under", {600, 500}, QRect(0, 40, 30, 18), QPoint(140, 58 + 8 + 100)},
        {"far right, under", {600, 500}, QRect(570, 40, 30, 18), QPoint(460, 58 + 8 + 100)},
        {"middle", {600, 500}, QRect(280, 100, 40, 20), QPoint(300, 120 + 8 + 100)},
        {"near the foot: over it", {600, 500}, QRect(280, 400, 40, 20), QPoint(300, 400 - 8 - 100)},
        {"no room either way: inside", {600, 300}, QRect(280, 150, 40, 20), QPoint(300, 300 - 100)},
    };
    for (const Case &row : cases) {
        const QRect frame = NoteEditorView::popupFrame(row.area, popup, row.anchor);
        EXPECT_EQ(frame.size(), popup) << row.name;
        EXPECT_EQ(frame.center() + QPoint(1, 1), row.centre) << row.name;
    }
}

TEST_F(NoteEditorViewTest, TheEditPopupOpensWhenASelectionSettlesAndACaretHidesIt)
{
    open(QStringLiteral("Plan"));
    typeText(QStringLiteral("teh quick brown fox"));
    select(0, 3);
    time.clock.advance(NoteEditorView::selectionDebounceMs - 1);
    EXPECT_FALSE(pane().isEditPopupShown());
    select(0, 4);
    time.clock.advance(NoteEditorView::selectionDebounceMs - 1);
    EXPECT_FALSE(pane().isEditPopupShown()) << "a new selection restarts the wait";
    time.clock.advance(1);
    ASSERT_TRUE(pane().isEditPopupShown());
    EditPopupViewModel &popup = pane().editPopupViewModel();
    EXPECT_EQ(popup.selectedText(), QStringLiteral("teh "));
    EXPECT_EQ(popup.state(), EditPopupState::idle());
    EXPECT_TRUE(popup.promptText().isEmpty());

    // Placed under the selection, inside the editor area.
    const QRect frame = pane().editPopup()->geometry();
    EXPECT_EQ(frame.width(), EditPopupView::popupWidth);
    EXPECT_EQ(frame.center().x() + 1, NoteEditorView::popupInset)
        << "the selection is at the far left";
    EXPECT_GT(frame.top(), pane().popupAnchor().bottom()) << "below the selected line";
    EXPECT_LE(frame.bottom(), pane().editor()->height());
    ASSERT_NE(popupTransition(), nullptr);
    EXPECT_LT(popupTransition()->progress(), 1) << "it scales and fades in";
    settlePopup();
    shoot(QStringLiteral("edit-popup"));
    {
        // The selected word reads in the text colour on the selection's tint, not in white.
        QTextCursor start(text().document());
        start.setPosition(0);
        const QRect caret = text().cursorRect(start);
        const QPoint at = text().viewport()->mapTo(&view, caret.topLeft());
        const QImage shot = view.grab().toImage();
        int darkest = 255;
        for (int y = at.y(); y <= at.y() + caret.height(); ++y)
            for (int x = at.x() + 2; x < at.x() + 20; ++x)
                darkest = std::min(darkest, qGray(shot.pixel(x, y)));
        EXPECT_LT(darkest, 100);
    }

    // Shown again with the new text and an empty prompt.
    popup.setPromptText(QStringLiteral("fix"));
    select(4, 9);
    time.clock.advance(NoteEditorView::selectionDebounceMs);
    EXPECT_EQ(popup.selectedText(), QStringLiteral("quick"));
    EXPECT_TRUE(popup.promptText().isEmpty());

    select(9, 9);
    EXPECT_FALSE(pane().isEditPopupShown()) << "a bare caret hides it at once";
    settlePopup();
    EXPECT_FALSE(pane().editPopup()->isVisible());
    select(0, 3);
    select(3, 3);
    time.clock.advance(NoteEditorView::selectionDebounceMs);
    EXPECT_FALSE(pane().isEditPopupShown()) << "a caret cancels a pending opening";
}

TEST_F(NoteEditorViewTest, ApplyingAnAnswerReplacesTheSelectionAsOneUndoStepAndIsSaved)
{
    open(QStringLiteral("Plan"));
    typeText(QStringLiteral("teh quick fox"));
    time.clock.advance(1000);
    settle();
    select(0, 3);
    time.clock.advance(NoteEditorView::selectionDebounceMs);
    EditPopupViewModel &popup = pane().editPopupViewModel();
    popup.setState(EditPopupState::result(QStringLiteral("the")));
    popup.applyResult();
    EXPECT_FALSE(pane().isEditPopupShown());
    EXPECT_EQ(shownText(), QStringLiteral("the quick fox"));
    EXPECT_EQ(text().textCursor().selectedText(), QStringLiteral("the"))
        << "the new text stays selected";

    time.clock.advance(1000);
    settle();
    EXPECT_EQ(note().richDocument().text.text, QStringLiteral("the quick fox"));
    text().undo();
    EXPECT_EQ(shownText(), QStringLiteral("teh quick fox")) << "one undo step";
    text().redo();
    EXPECT_EQ(shownText(), QStringLiteral("the quick fox"));
}

TEST_F(NoteEditorViewTest, EscapeInThePopupGivesTheTextBackItsFocusAndSelection)
{
    open(QStringLiteral("Plan"));
    typeText(QStringLiteral("teh quick fox"));
    select(4, 9);
    time.clock.advance(NoteEditorView::selectionDebounceMs);
    ASSERT_TRUE(pane().isEditPopupShown());
    HUI::TextInput *field = pane().editPopup()->instructionField();
    ASSERT_NE(field, nullptr);
    field->editor()->setFocus();
    QTest::keyClick(field->editor(), Qt::Key_Escape);
    EXPECT_FALSE(pane().isEditPopupShown());
    EXPECT_EQ(QApplication::focusWidget(), &text());
    EXPECT_EQ(text().textCursor().selectedText(), QStringLiteral("quick"));
}

// Tab is text in the note, and Ctrl+Tab did nothing there either: the keyboard could neither
// leave the note nor reach the popup. Ctrl+Tab now enters the shown popup, and leaves the text
// for the next stop when none is shown; Ctrl+Shift+Tab goes back.
TEST_F(NoteEditorViewTest, CtrlTabLeavesTheTextIntoThePopupOrOnward)
{
    open(QStringLiteral("Plan"));
    typeText(QStringLiteral("teh quick fox"));
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.window()));
    text().setFocus(Qt::OtherFocusReason);
    QTest::keyClick(&text(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), &text()) << "Tab is text in the note";
    select(4, 9);
    time.clock.advance(NoteEditorView::selectionDebounceMs);
    ASSERT_TRUE(pane().isEditPopupShown());
    QTest::keyClick(&text(), Qt::Key_Tab, Qt::ControlModifier);
    HUI::TextInput *field = pane().editPopup()->instructionField();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), field->editor());
    EXPECT_EQ(text().textCursor().selectedText(), QStringLiteral("quick"));

    QTest::keyClick(field->editor(), Qt::Key_Escape);
    ASSERT_EQ(QApplication::focusWidget(), &text());
    QTest::keyClick(&text(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_NE(QApplication::focusWidget(), &text()) << "no popup: on to the next stop";
    QWidget *next = QApplication::focusWidget();
    text().setFocus(Qt::OtherFocusReason);
    QTest::keyClick(&text(), Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_NE(QApplication::focusWidget(), &text());
    EXPECT_NE(QApplication::focusWidget(), next) << "Ctrl+Shift+Tab goes the other way";
}

TEST_F(NoteEditorViewTest, AnotherWindowTakingTheKeyboardHidesThePopup)
{
    open(QStringLiteral("Plan"));
    typeText(QStringLiteral("teh quick fox"));
    view.activateWindow();
    QApplication::processEvents();
    select(4, 9);
    time.clock.advance(NoteEditorView::selectionDebounceMs);
    ASSERT_TRUE(pane().isEditPopupShown());
    QWidget other;
    other.resize(100, 100);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_FALSE(pane().isEditPopupShown());
}

TEST_F(NoteEditorViewTest, ExportWritesTitleBlankLineAndTextWithTheImageAsOneCharacter)
{
    open(QStringLiteral("Plan"));
    typeText(QStringLiteral("Pack"));
    pasteImage(40, 20);
    QTemporaryDir out;
    const QString path = out.filePath(QStringLiteral("Plan.md"));
    ASSERT_TRUE(pane().writeExport(path));
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QString exported = QString::fromUtf8(written.readAll());
    EXPECT_TRUE(exported.startsWith(QStringLiteral("# Plan\n\nPack"))) << exported.toStdString();
    EXPECT_EQ(exported.count(AttributedText::attachmentCharacter), 1);
    EXPECT_FALSE(note().errorMessage());

    // A folder nothing can be written to, root or not.
    EXPECT_FALSE(pane().writeExport(QStringLiteral("/proc/plan-export.md")));
    ASSERT_TRUE(note().errorMessage());
    EXPECT_TRUE(note().errorMessage()->startsWith(QStringLiteral("Failed to export: ")));
    EXPECT_TRUE(pane().errorStrip()->isVisible());
}

TEST_F(NoteEditorViewTest, CopyPutsOnlyThePlainExportedText)
{
    open(QStringLiteral("Plan"));
    typeText(QStringLiteral("Pack the tent"));
    auto *old = new QMimeData;
    old->setHtml(QStringLiteral("<b>old</b>"));
    QApplication::clipboard()->setMimeData(old);
    choose(QStringLiteral("Copy to Clipboard"));
    const QMimeData *copied = QApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->formats(), QStringList {QStringLiteral("text/plain")});
    EXPECT_EQ(copied->text(), QStringLiteral("# Plan\n\nPack the tent"));
}

TEST_F(NoteEditorViewTest, SaveVersionAddsAVersionHoldingWhatWasJustTyped)
{
    open(QStringLiteral("Plan"));
    typeText(QStringLiteral("first"));
    time.clock.advance(1000);
    settle();
    const QString file = index.filePathFor(note().documentId());
    const qint64 before = NoteStore::openExisting(file)->maxVersion().value_or(0);
    typeText(QStringLiteral(" second"));
    choose(QStringLiteral("Save Version"));
    EXPECT_FALSE(pane().isActionsMenuOpen()) << "closed before the version is written";
    settle();
    const auto store = NoteStore::openExisting(file);
    EXPECT_EQ(store->maxVersion().value_or(0), before + 1);
    const QList<Block> blocks = store->latestSnapshot()->decodeBlocks();
    ASSERT_FALSE(blocks.isEmpty());
    EXPECT_EQ(blocks.first().content.textValue(), QStringLiteral("first second"));
    EXPECT_FALSE(note().errorMessage());
}

TEST_F(NoteEditorViewTest, FindBarSearchesBothWaysWrapsAndEscapeReturnsToTheText)
{
    open(QStringLiteral("Plan"));
    typeText(QStringLiteral("fox one fox two"));
    QTest::keyClick(&text(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(editor().findBar()->isVisible());
    QWidget *field = QApplication::focusWidget();
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(editor().findBar()->isAncestorOf(field));
    QTest::keyClicks(field, QStringLiteral("fox"));
    const auto found = [&] {
        return std::pair(text().textCursor().selectionStart(), text().textCursor().selectedText());
    };
    struct Step
    {
        const char *name;
        Qt::KeyboardModifiers modifiers;
        int start;
    };
    const Step steps[] = {
        {"first after the caret wraps to the top", Qt::NoModifier, 0},
        {"next", Qt::NoModifier, 8},
        {"wraps forwards", Qt::NoModifier, 0},
        {"wraps backwards", Qt::ShiftModifier, 8},
        {"previous", Qt::ShiftModifier, 0},
    };
    for (const Step &step : steps) {
        QTest::keyClick(field, Qt::Key_Return, step.modifiers);
        EXPECT_EQ(found(), std::pair(step.start, QStringLiteral("fox"))) << step.name;
    }
    shoot(QStringLiteral("find-bar"));
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(editor().findBar()->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), &text());
    EXPECT_EQ(found(), std::pair(0, QStringLiteral("fox")));
}

TEST_F(NoteEditorViewTest, AnImageHoldsAPlaceholderOfItsSizeUntilItIsDecodedOffTheGuiThread)
{
    open(QStringLiteral("Photo"));
    editor().insertAttachments({AttachmentInfo::make(imageBytes(300, 120, "PNG", Qt::darkCyan),
        QStringLiteral("photo.png"), QStringLiteral("image/png"))});
    ASSERT_EQ(editor().attachmentObjects()->pendingDecodes(), 1);
    const int at = int(shownText().indexOf(AttributedText::attachmentCharacter));
    ASSERT_GE(at, 0);
    QTextCursor before(text().document());
    before.setPosition(at);
    const QRect caret = text().cursorRect(before);
    EXPECT_GE(caret.height(), 120) << "the line is as tall as the image before it is decoded";
    const QPoint middle(caret.left() + 150, caret.bottom() - 60);
    const auto pixel = [&] { return text().viewport()->grab().toImage().pixelColor(middle); };
    EXPECT_EQ(pixel(), Theme::lightTavrin().bgColor.muted.toQColor());
    settle();
    EXPECT_EQ(editor().attachmentObjects()->pendingDecodes(), 0);
    EXPECT_EQ(pixel(), QColor(Qt::darkCyan));
    EXPECT_EQ(text().cursorRect(before), caret) << "decoding moves no text";
}

TEST_F(NoteEditorViewTest, TheQuitQuestionStartsOnCancelAndQuitsOnlyOnQuitAnyway)
{
    open(QStringLiteral("Plan"));
    int quits = 0;
    view.askToQuitAnyway([&] { ++quits; });
    for (int i = 0; i < 3; ++i)
        QTest::qWait(0);
    shoot(QStringLiteral("quit-question"));
    auto *focused = qobject_cast<HUI::Button *>(QApplication::focusWidget());
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->label(), QStringLiteral("Cancel"));
    QTest::keyClick(focused, Qt::Key_Escape);
    EXPECT_EQ(quits, 0);

    view.askToQuitAnyway([&] { ++quits; });
    for (int i = 0; i < 3; ++i)
        QTest::qWait(0);
    HUI::Button *quitAnyway = nullptr;
    for (auto *button : view.quitDialog()->dialog()->findChildren<HUI::Button *>())
        if (button->label() == QStringLiteral("Quit Anyway"))
            quitAnyway = button;
    ASSERT_NE(quitAnyway, nullptr);
    QTest::mouseClick(quitAnyway, Qt::LeftButton);
    EXPECT_EQ(quits, 1);
}

} // namespace
