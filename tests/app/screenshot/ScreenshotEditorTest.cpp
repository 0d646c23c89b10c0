/*
 * Tests the screenshot editor from key handling up to its pixels. The first tests call plain
 * functions directly: key classification, window size, zoom text and colour names. The rest share
 * a fixture that hands a generated picture to a session, which then builds the editor window
 * through an installed factory. From there a test drives either the session or the widgets and
 * checks the effect on the other side. The last two tests compare rendered pixels with the theme's
 * colours.
 */
#include "HaldenKit/Components/IconButton.h"
#include "HaldenKit/Components/SelectV2.h"
#include "HaldenKit/Components/Text.h"
#include "HaldenKit/Theme/Theme.h"
#include "HaldenKit/Theme/ThemeEnvironment.h"
#include "app/screenshot/AnnotationCanvasView.h"
#include "app/screenshot/AnnotationTextView.h"
#include "app/screenshot/EditorFooter.h"
#include "app/screenshot/EditorPickers.h"
#include "app/screenshot/EditorToolbar.h"
#include "app/screenshot/ScreenshotEditorKeys.h"
#include "app/screenshot/ScreenshotEditorView.h"
#include "app/screenshot/ScreenshotEditorWindow.h"
#include "app/screenshot/ScreenshotPalette.h"
#include "app/screenshot/ScreenshotSession.h"
#include "app/screenshot/TextFieldContainer.h"
#include "app/services/ThemeManager.h"
#include "platform/core/UserDefaults.h"

#include <QDir>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

using namespace ScreenshotEditorKeys;

namespace {
// One key press with the result expected for it. The name also becomes the suffix of the generated
// test, so it must be unique and hold no spaces or punctuation.
struct KeyCase
{
    const char *name;
    int key;
    // The physical key, whatever letter the layout puts on it: 38 is the US-A key and 25 the US-W
    // key. Rows with 0 have no usable physical key, and then the Qt key must decide.
    quint32 scanCode;
    Qt::KeyboardModifiers modifiers;
    // Lock keys have to travel here because Qt::KeyboardModifiers has no flag for Caps Lock or Num
    // Lock.
    quint32 nativeModifiers;
    bool editingText;
    Result result;
};

// The two lock bits as they appear in an X11 modifier state.
constexpr quint32 caps = 0x2;
constexpr quint32 numLock = 0x10;
const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
// Expected where classify must leave the key alone. The test compares the tool as well, so an
// ignored key must also return the default tool.
const Result none {};
// Builds the result for rows that pick a tool. Rows that give only an action leave the tool at its
// default, and classify must do the same.
Result tool(AnnotationTool t)
{
    return {Action::chooseTool, t};
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of KeyCase.
// Without it a failing row would be printed as raw bytes.
void PrintTo(const KeyCase &row, std::ostream *out)
{
    *out << row.name;
}

class EditorKeys : public ::testing::TestWithParam<KeyCase>
{
};
} // namespace

TEST_P(EditorKeys, Classify)
{
    const KeyCase &row = GetParam();
    const Result got
        = classify({row.key, row.scanCode, row.modifiers, row.nativeModifiers, row.editingText});
    EXPECT_EQ(got.action, row.result.action);
    EXPECT_EQ(got.tool, row.result.tool);
}

// The rows fix how strict each shortcut is. Ctrl+Z tolerates Alt and Caps Lock, while Ctrl+W and
// Ctrl+C tolerate Num Lock but neither of those, though Ctrl+Shift+C does copy under Caps Lock.
// Tool letters go by the physical key, so Qt::Key_Q with scan code 38 is still the arrow, but undo
// goes by the typed letter, so Qt::Key_Z with scan code 25 undoes. During a text edit plain
// letters, Escape and Backspace are left to the text field, while Ctrl+Z and Ctrl+C still act.
INSTANTIATE_TEST_SUITE_P(Rows, EditorKeys,
    ::testing::Values(
        KeyCase {"CtrlShiftZRedoes", Qt::Key_Z, 52, ctrlShift, 0, false, {Action::redo}},
        KeyCase {"CtrlZUndoes", Qt::Key_Z, 52, ctrl, 0, false, {Action::undo}},
        KeyCase {"CtrlAltZUndoes", Qt::Key_Z, 52, ctrl | Qt::AltModifier, 0, false, {Action::undo}},
        KeyCase {"CtrlZUndoesUnderCapsLock", Qt::Key_Z, 52, ctrl, caps, false, {Action::undo}},
        KeyCase {"CtrlWCloses", Qt::Key_W, 25, ctrl, numLock, false, {Action::close}},
        KeyCase {"CtrlAltWDoesNothing", Qt::Key_W, 25, ctrl | Qt::AltModifier, 0, false, none},
        KeyCase {"CtrlWUnderCapsLockDoesNothing", Qt::Key_W, 25, ctrl, caps, false, none},
        KeyCase {"CtrlCCopies", Qt::Key_C, 54, ctrl, numLock, false, {Action::copy}},
        KeyCase {
            "CtrlShiftCCopiesUnderCapsLock", Qt::Key_C, 54, ctrlShift, caps, false, {Action::copy}},
        KeyCase {"CtrlCUnderCapsLockDoesNothing", Qt::Key_C, 54, ctrl, caps, false, none},
        KeyCase {"CtrlAltCDoesNothing", Qt::Key_C, 54, ctrl | Qt::AltModifier, 0, false, none},
        KeyCase {"AChoosesArrow", Qt::Key_A, 38, {}, 0, false, tool(AnnotationTool::arrow)},
        KeyCase {"ShiftAChoosesArrow", Qt::Key_A, 38, Qt::ShiftModifier, 0, false,
            tool(AnnotationTool::arrow)},
        KeyCase {"AltADoesNothing", Qt::Key_A, 38, Qt::AltModifier, 0, false, none},
        // On a French layout the US-A key types q, the US-W key z.
        KeyCase {"FrenchQKeyIsArrow", Qt::Key_Q, 38, {}, 0, false, tool(AnnotationTool::arrow)},
        KeyCase {"FrenchCtrlZOnWKeyUndoes", Qt::Key_Z, 25, ctrl, 0, false, {Action::undo}},
        KeyCase {"OffscreenRByKey", Qt::Key_R, 0, {}, 0, false, tool(AnnotationTool::rectangle)},
        KeyCase {
            "NChoosesMarker", Qt::Key_N, 57, {}, 0, false, tool(AnnotationTool::numberedMarker)},
        KeyCase {"CCyclesColour", Qt::Key_C, 54, {}, 0, false, {Action::cycleColorForward}},
        KeyCase {"ShiftCCyclesBack", Qt::Key_C, 54, Qt::ShiftModifier, 0, false,
            {Action::cycleColorBackward}},
        KeyCase {"ShiftWCyclesWidthBack", Qt::Key_W, 25, Qt::ShiftModifier, 0, false,
            {Action::cycleStrokeWidthBackward}},
        KeyCase {"EscapeCloses", Qt::Key_Escape, 9, {}, 0, false, {Action::close}},
        KeyCase {"DeleteWithModifiers", Qt::Key_Delete, 119, ctrlShift, 0, false,
            {Action::removeSelected}},
        KeyCase {"BackspaceRemoves", Qt::Key_Backspace, 22, {}, 0, false, {Action::removeSelected}},
        KeyCase {"EditingLettersType", Qt::Key_A, 38, {}, 0, true, none},
        KeyCase {"EditingEscapeIsTheEditors", Qt::Key_Escape, 9, {}, 0, true, none},
        KeyCase {"EditingBackspaceIsTheEditors", Qt::Key_Backspace, 22, {}, 0, true, none},
        KeyCase {"EditingCtrlZUndoes", Qt::Key_Z, 52, ctrl, 0, true, {Action::undo}},
        KeyCase {"EditingCtrlCCopies", Qt::Key_C, 54, ctrl, 0, true, {Action::copy}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(EditorSize, FollowsTheFormulaWithTheScreenBoundLast)
{
    struct Row
    {
        std::optional<QSizeF> image;
        QSize expected;
    };
    // The rows fit a width of the image plus 40, at least 1200 and at most the screen less 80. So
    // 1180 gives 1220, and 2000 gives 2040, cut to 1440 - 80 = 1360. The screen bound comes last
    // and beats the minimum: the height of 800 drops to 875 - 80 = 795. Without an image the size
    // is 1200 by 800 and the screen is not applied.
    const QSizeF screen(1440, 875);
    for (const Row &row : {Row {std::nullopt, {1200, 800}}, Row {QSizeF(300, 200), {1200, 795}},
             Row {QSizeF(2000, 1500), {1360, 795}}, Row {QSizeF(1000, 900), {1200, 795}},
             Row {QSizeF(1180, 700), {1220, 795}}}) {
        EXPECT_EQ(ScreenshotEditorWindow::preferredContentSize(row.image, screen), row.expected);
    }
    // On a large screen the bound is out of reach, so a small image gets the full minimum size.
    EXPECT_EQ(ScreenshotEditorWindow::preferredContentSize(QSizeF(300, 200), {3840, 2160}),
        QSize(1200, 800));
}

TEST(EditorFooterText, ZoomPercentAndNames)
{
    // These values rule out both simple conversions. Rounding would turn 1.009 into 101%, and
    // plain truncation would turn 0.29 into 28%, because 0.29 * 100 is slightly below 29 in
    // floating point.
    EXPECT_EQ(EditorFooter::zoomPercentText(1.009), QStringLiteral("100%"));
    EXPECT_EQ(EditorFooter::zoomPercentText(0.25), QStringLiteral("25%"));
    EXPECT_EQ(EditorFooter::zoomPercentText(0.29), QStringLiteral("29%"));
    EXPECT_EQ(EditorFooter::zoomPercentText(4), QStringLiteral("400%"));
    // Listed in palette order, since the loop pairs name i with palette entry i. Reordering the
    // palette breaks this test and the ones that pick a colour by index.
    const QStringList names {
        "Red", "Orange", "Yellow", "Green", "Blue", "Purple", "Pink", "Black", "White", "Gray"};
    for (int i = 0; i < names.size(); ++i) {
        EXPECT_EQ(colorName(ScreenshotPalette::availableColors()[i]), names[i]);
    }
    // A colour outside the palette gets a generic name instead of an empty one.
    EXPECT_EQ(colorName(QColor(12, 34, 56)), QStringLiteral("Color"));
}

namespace {
// Gives each test a session that already holds a captured picture, and a pointer to the window
// opened for it.
struct EditorFixture : ::testing::Test
{
    void SetUp() override
    {
        // Must be installed before the image is handed over, because that call is what makes the
        // session ask for a window. The lambda keeps a plain pointer to the window while ownership
        // leaves with the returned unique_ptr.
        ScreenshotSession::setEditorFactory([this](ScreenshotSession &s) {
            auto window = std::make_unique<ScreenshotEditorWindow>(s);
            editor = window.get();
            return window;
        });
        QImage image(500, 300, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // Paints 50-pixel squares whose hue steps by 36 per column and 20 per row. Pixel
                // (120, 60) lies in column 2, row 1 and gets hue 2 * 36 + 20 = 92.
                image.setPixelColor(
                    x, y, QColor::fromHsv((x / 50 * 36 + y / 50 * 20) % 360, 160, 230));
            }
        }
        session.handleCapturedImage(image);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use the
        // pointer without checking it.
        ASSERT_NE(editor, nullptr);
    }
    // The factory is static and its lambda captures this fixture, so it must be removed before the
    // fixture is destroyed.
    void TearDown() override { ScreenshotSession::setEditorFactory(nullptr); }

    EditorToolbar *toolbar() const { return editor->toolbar(); }

    ScreenshotSession session;
    // Not owned here; it is filled in by the factory during SetUp.
    ScreenshotEditorWindow *editor = nullptr;
};
} // namespace

TEST_F(EditorFixture, ToolbarShowsPickersByToolAndSelection)
{
    struct Row
    {
        AnnotationTool tool;
        bool color;
        bool width;
    };
    for (const Row &row :
        {Row {AnnotationTool::hand, false, false}, Row {AnnotationTool::blur, false, false},
            Row {AnnotationTool::text, true, false}, Row {AnnotationTool::highlighter, true, false},
            Row {AnnotationTool::numberedMarker, true, false},
            Row {AnnotationTool::arrow, true, true}, Row {AnnotationTool::draw, true, true}}) {
        session.setCurrentTool(row.tool);
        // The window is never shown in this test, so isVisible() would be false for every picker.
        // isHidden() reports only whether the picker itself was hidden.
        EXPECT_EQ(!toolbar()->colorPicker()->isHidden(), row.color) << int(row.tool);
        EXPECT_EQ(!toolbar()->strokeWidthPicker()->isHidden(), row.width) << int(row.tool);
    }
    // The hand tool alone shows neither picker, as the first row proves. With a rectangle selected
    // both must appear, since the selection has a colour and a width to edit.
    RectangleAnnotation box;
    box.color = Qt::red;
    box.strokeWidth = 4;
    box.rect = QRectF(10, 10, 50, 50);
    session.addAnnotation(box);
    session.setSelectedAnnotationId(box.id);
    session.setCurrentTool(AnnotationTool::hand);
    EXPECT_FALSE(toolbar()->colorPicker()->isHidden());
    EXPECT_FALSE(toolbar()->strokeWidthPicker()->isHidden());
}

TEST_F(EditorFixture, PickersWriteTheSelectionElseTheCurrentValues)
{
    const QColor current = session.currentColor();
    RectangleAnnotation box;
    box.color = Qt::red;
    box.strokeWidth = 4;
    box.rect = QRectF(10, 10, 50, 50);
    session.addAnnotation(box);
    session.setSelectedAnnotationId(box.id);
    // Entry 4 is blue, as the names test above lists it.
    const QColor blue = ScreenshotPalette::availableColors()[4];
    // Setting the value on the select's context takes the place of a user choosing an option, so
    // no popup has to be opened.
    toolbar()->colorPicker()->select()->context().setValue(QVariant::fromValue(blue));
    toolbar()->strokeWidthPicker()->select()->context().setValue(QVariant::fromValue(qreal(16)));
    EXPECT_EQ(session.annotations()[0].color(), blue);
    EXPECT_EQ(session.annotations()[0].strokeWidth(), 16);
    // The selection took the new colour, so the colour for future annotations must not move.
    EXPECT_EQ(session.currentColor(), current);
    // The single undo step is the added rectangle; the two picker changes record none.
    EXPECT_EQ(session.undoCount(), 1);

    // The selection has to be cleared first, or the next width would go to the rectangle again
    // instead of the current value.
    session.setSelectedAnnotationId(std::nullopt);
    session.setCurrentTool(AnnotationTool::line);
    toolbar()->strokeWidthPicker()->select()->context().setValue(QVariant::fromValue(qreal(5)));
    EXPECT_EQ(session.currentStrokeWidth(), 5);

    // A width the keys reach but the list lacks is still shown by the trigger, unchecked.
    session.setCurrentStrokeWidth(4);
    for (auto *option :
        toolbar()->strokeWidthPicker()->select()->findChildren<HUI::SelectV2Option *>()) {
        EXPECT_FALSE(option->isSelected());
    }
    QStringList labels;
    for (auto *text : toolbar()->strokeWidthPicker()->select()->findChildren<HUI::Text *>()) {
        labels << text->text();
    }
    EXPECT_TRUE(labels.contains(QStringLiteral("2 pt")));
    EXPECT_TRUE(labels.contains(QStringLiteral("16 pt")));
}

TEST_F(EditorFixture, HistoryButtonsFollowTheStacks)
{
    EXPECT_FALSE(toolbar()->undoButton()->isEnabled());
    EXPECT_FALSE(toolbar()->redoButton()->isEnabled());
    // Added through the session rather than the toolbar, so the button must hear of the change
    // from the session to become enabled.
    ArrowAnnotation arrow;
    arrow.color = Qt::red;
    arrow.strokeWidth = 3;
    arrow.endPoint = {40, 40};
    session.addAnnotation(arrow);
    EXPECT_TRUE(toolbar()->undoButton()->isEnabled());
    QTest::mouseClick(toolbar()->undoButton(), Qt::LeftButton);
    EXPECT_TRUE(session.annotations().empty());
    // One click moves the only step from the undo stack to the redo stack, so the two buttons swap
    // states.
    EXPECT_FALSE(toolbar()->undoButton()->isEnabled());
    EXPECT_TRUE(toolbar()->redoButton()->isEnabled());
    EXPECT_EQ(toolbar()->undoButton()->accessibleName(), QStringLiteral("Undo"));
}

TEST_F(EditorFixture, KeysReachTheSessionWhileTextIsEdited)
{
    editor->show();
    // Keyboard focus is checked further down, and that needs a window that is really on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor));
    AnnotationCanvasView *canvas = editor->canvas();
    // With no text field open, a letter sent to the canvas chooses a tool.
    QTest::keyClick(canvas, Qt::Key_R);
    EXPECT_EQ(session.currentTool(), AnnotationTool::rectangle);
    QTest::keyClick(canvas, Qt::Key_T);
    ASSERT_EQ(session.currentTool(), AnnotationTool::text);

    // Puts a step on the undo stack, so that Ctrl+Z below has something in the session to take
    // back.
    RectangleAnnotation box;
    box.color = Qt::red;
    box.strokeWidth = 3;
    box.rect = QRectF(10, 10, 50, 50);
    session.addAnnotation(box);
    // A click with the text tool opens a text field on the canvas, which must take the focus.
    QTest::mouseClick(
        canvas, Qt::LeftButton, {}, QPoint(canvas->width() / 2, canvas->height() / 2));
    AnnotationTextView *view = canvas->textField()->textView();
    ASSERT_EQ(QApplication::focusWidget(), view);
    // The letters include r and a, which choose tools outside an edit. Here they must end up as
    // text and leave the tool alone.
    QTest::keyClicks(view, QStringLiteral("rasd"));
    EXPECT_EQ(view->toPlainText(), QStringLiteral("rasd"));
    EXPECT_EQ(session.currentTool(), AnnotationTool::text);
    // Undo goes to the session even though the text view has the focus: the rectangle disappears
    // and the typed letters stay.
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(session.annotations().empty());
    EXPECT_EQ(view->toPlainText(), QStringLiteral("rasd"));

    // Escape only ends the edit; the next asks to close.
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_EQ(canvas->textField(), nullptr);
    // The rectangle was undone, so the one annotation left is the text that Escape committed.
    ASSERT_EQ(session.annotations().size(), 1u);
    EXPECT_EQ(editor->discardQuestion(), nullptr);
    QTest::keyClick(canvas, Qt::Key_Escape);
    EXPECT_NE(editor->discardQuestion(), nullptr);
}

TEST_F(EditorFixture, OpenTextIsPartOfTheCopy)
{
    session.setCurrentTool(AnnotationTool::text);
    AnnotationCanvasView *canvas = editor->canvas();
    editor->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor));
    QTest::mouseClick(
        canvas, Qt::LeftButton, {}, QPoint(canvas->width() / 2, canvas->height() / 2));
    QTest::keyClicks(canvas->textField()->textView(), QStringLiteral("Hello"));
    // Ends the edit without a key press. The typed text must then be in the session's list,
    // although the field was still open.
    editor->finishTextEditing();
    ASSERT_EQ(session.annotations().size(), 1u);
    EXPECT_EQ(session.annotations()[0].as<TextAnnotation>()->text, QStringLiteral("Hello"));
}

// The editor takes the app's theme, as the user picks it in the settings.
TEST_F(EditorFixture, RendersUnderEveryTheme)
{
    // The macro has to expand to a string literal, because it is joined to the folder name at
    // compile time.
    const QString dir = QStringLiteral(TAVRIN_SCREENSHOT_DIR "/editor-themes");
    QDir().mkpath(dir);
    ScreenshotEditorView *view = editor->editorView();
    // The sample points below are fixed coordinates, so they hold only at this size. The view is
    // sized as well because the window is not shown.
    editor->resize(1200, 800);
    view->resize(1200, 800);
    session.setCurrentTool(AnnotationTool::arrow);
    ThemeManager &themes = ThemeManager::shared();
    for (const Theme &theme : Theme::all()) {
        // The order matters: store the theme's name under the key for its light or dark mode,
        // switch to that mode, then have the manager take up the changed defaults. The check that
        // follows stops the test if another theme was resolved.
        UserDefaults::standard().set(
            theme.isDark ? ThemeManager::darkModeThemeKey : ThemeManager::lightModeThemeKey,
            theme.name);
        themes.setCurrentTheme(theme.isDark ? AppTheme::dark : AppTheme::light);
        themes.userDefaultsDidChange();
        ASSERT_EQ(themes.resolvedTheme().name, theme.name);
        // Lets pending events run, so that the grabbed picture is not taken before the theme
        // change has reached the widgets.
        QApplication::processEvents();
        const QImage image = view->grab().toImage();
        ASSERT_TRUE(image.save(dir + QLatin1Char('/') + theme.name + QStringLiteral(".png")));
        const qreal dpr = image.devicePixelRatio();
        // Sample points are logical coordinates while the picture is in device pixels: at a ratio
        // of 2, (900, 20) reads pixel (1800, 40).
        auto at = [&](int x, int y) { return image.pixelColor(int(x * dpr), int(y * dpr)); };
        // Toolbar strip, the canvas area beside the capture, and the outline.
        EXPECT_EQ(at(900, 20), theme.bgColor.default_.toQColor()) << qPrintable(theme.name);
        EXPECT_EQ(at(60, 400), theme.bgColor.muted.toQColor()) << qPrintable(theme.name);
        // The middle of the top row, well away from the rounded corners, where the outline alone
        // covers the pixel.
        EXPECT_EQ(at(600, 0), theme.borderColor.default_.toQColor()) << qPrintable(theme.name);
        // Ten rows above the bottom edge, in the strip below the canvas.
        EXPECT_EQ(at(300, 790), theme.bgColor.default_.toQColor()) << qPrintable(theme.name);
    }
    // The manager is shared by the whole process, so a dark mode left here would carry over into
    // later tests.
    themes.setCurrentTheme(AppTheme::light);
}

// The surface's own paint, whole or over part of it, is the rounded shape drawn whole: the fill
// and the outline inside it, antialiased.
TEST_F(EditorFixture, SurfaceIsTheRoundedShapeDrawnWhole)
{
    ScreenshotEditorView *view = editor->editorView();
    const Theme &theme = Theme::all().front();
    HUI::withTheme(editor, theme);
    QApplication::processEvents();
    const qreal radius = theme.size().borderRadius.large;
    const qreal line = theme.size().borderWidth.thin;
    // Even, odd, very large and tiny sizes, so that a shortcut in painting cannot pass by suiting
    // just one of them.
    for (const QSize size :
        {QSize(1200, 800), QSize(1201, 799), QSize(3640, 2080), QSize(20, 18)}) {
        view->resize(size);
        QImage want(size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised memory. Clearing it also leaves the area outside the
        // rounded corners transparent.
        want.fill(Qt::transparent);
        {
            // The inner block ends the painter before the picture is read.
            QPainter painter(&want);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(theme.bgColor.default_.toQColor());
            painter.drawRoundedRect(QRectF(want.rect()), radius, radius);
            // A pen is centred on its path, so the rectangle and the radius shrink by half the
            // line. With a line of 1 the path runs 0.5 inside the edge and the stroke fills just
            // the outermost pixel.
            painter.setPen(QPen(theme.borderColor.default_.toQColor(), line));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(
                QRectF(want.rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2),
                radius - line / 2, radius - line / 2);
        }
        // At 1200 by 800 the second region is a band of 7 rows from y = 266 plus a 9 by 9 square
        // at x = 1191, so its bounding box holds pixels that must stay unpainted.
        const QRect all(QPoint(0, 0), size);
        // Whole; a band across the middle and a corner; a strip along one edge.
        for (const QRegion &part :
            {QRegion(all),
                QRegion(0, size.height() / 3, size.width(), 7) + QRegion(size.width() - 9, 0, 9, 9),
                QRegion(size.width() / 2, 0, 5, size.height())}) {
            // The empty render flags used below leave out the child widgets and the window
            // background, so only the view's own painting is compared.
            QImage got(size, QImage::Format_ARGB32_Premultiplied);
            got.fill(Qt::transparent);
            // The region's painting lands from the given offset on.
            view->render(&got, part.boundingRect().topLeft(), part, QWidget::RenderFlags());
            // Counts mismatches instead of checking each pixel, since 3640 by 2080 is over seven
            // million pixels and each failure would print its own message.
            int differing = 0;
            for (int y = 0; y < size.height(); ++y) {
                for (int x = 0; x < size.width(); ++x) {
                    // Outside the region the pixel must still be fully transparent, so painting
                    // beyond it counts as a mismatch.
                    const QRgb expected = part.contains(QPoint(x, y)) ? want.pixel(x, y) : 0;
                    differing += got.pixel(x, y) != expected;
                }
            }
            EXPECT_EQ(differing, 0)
                << size.width() << "x" << size.height() << " in " << part.boundingRect().width()
                << "x" << part.boundingRect().height();
        }
    }
}
