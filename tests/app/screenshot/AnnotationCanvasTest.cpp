/*
 * Drives the annotation canvas with synthetic mouse, wheel, gesture and key events and reads the
 * outcome from the screenshot session it edits. The fixture loads a white 400 by 300 capture into
 * a session whose editor host does nothing, then lays a 600 by 400 canvas over it; the canvas
 * works on the session, so it is always torn down first. Tests give positions in image points,
 * which at() turns into widget pixels through the current zoom and pan. Drawing, selecting,
 * zooming and inline text are covered first. The painting tests then compare pixels: partial
 * repaints against a full render, and the canvas against a plain painter that draws each layer
 * whole.
 */
#include "app/screenshot/AnnotationCanvasView.h"
#include "app/screenshot/AnnotationTextView.h"
#include "app/screenshot/ScreenshotEditorHost.h"
#include "app/screenshot/ScreenshotSession.h"
#include "app/screenshot/TextFieldContainer.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPointingDevice>
#include <QScreen>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {
// Sessions here never open a window: the canvas is tested on its own.
class NoWindow : public ScreenshotEditorHost
{
public:
    void show() override { }
    void forceClose() override { }
    void showErrorMessage(const QString &) override { }
    // Answers no on the spot, so a question about discarding never leaves a callback waiting.
    void askToDiscard(std::function<void(bool)> answer) override { answer(false); }
    QWidget *widget() override { return nullptr; }
};

struct CanvasFixture : ::testing::Test
{
    void SetUp() override
    {
        // Set before the capture is handled, so that a session asking for an editor gets one
        // without a window.
        ScreenshotSession::setEditorFactory(
            [](ScreenshotSession &) { return std::make_unique<NoWindow>(); });
        QImage image(400, 300, QImage::Format_RGB32);
        image.fill(Qt::white);
        session.handleCapturedImage(image);
        canvas = std::make_unique<AnnotationCanvasView>(&session);
        canvas->resize(600, 400);
    }
    void TearDown() override
    {
        // The canvas was built with a pointer to the session, so it goes while the session is
        // still there.
        canvas.reset();
        // The factory is static and would otherwise stay in force for the tests that follow.
        ScreenshotSession::setEditorFactory(nullptr);
    }

    // Widget position of an image point.
    QPoint at(QPointF image) const
    {
        // View points count y upward from the bottom edge, widget pixels downward from the top: in
        // a canvas 400 high, a view y of 300 is pixel row 100. The result is rounded to whole
        // pixels, which is why many checks allow a small tolerance.
        const QPointF v = canvas->viewPoint(image);
        return QPointF(v.x(), canvas->height() - v.y()).toPoint();
    }
    // Moves in equal steps, so the canvas sees a drag and not a jump: from x 100 to 140 it passes
    // 110, 120 and 130. The last move is already at the end point. Equal points make it a click.
    void drag(QPointF from, QPointF to, int steps = 4)
    {
        QTest::mousePress(canvas.get(), Qt::LeftButton, {}, at(from));
        for (int i = 1; i <= steps; ++i) {
            QTest::mouseMove(canvas.get(), at(from + (to - from) * i / steps));
        }
        QTest::mouseRelease(canvas.get(), Qt::LeftButton, {}, at(to));
    }
    void wheel(QPoint pixel, QPoint angle, Qt::KeyboardModifiers modifiers,
        Qt::ScrollPhase phase = Qt::NoScrollPhase)
    {
        // Sent at (300, 200), the middle of the canvas. pixel is the fine delta of a touchpad,
        // angle the notches of a wheel, 120 to a notch.
        QWheelEvent event(QPointF(300, 200), canvas->mapToGlobal(QPointF(300, 200)), pixel, angle,
            Qt::NoButton, modifiers, phase, false);
        QApplication::sendEvent(canvas.get(), &event);
    }
    // Null while no text is being edited, so tests check it before typing.
    AnnotationTextView *textView() const
    {
        return canvas->textField() ? canvas->textField()->textView() : nullptr;
    }
    // Adds the text straight to the session, without the editor, which counts as one undo step.
    // The returned copy carries the id by which tests recognise it later.
    TextAnnotation addText(const QString &text, QPointF position, qreal fontSize = 24)
    {
        TextAnnotation annotation;
        annotation.color = Qt::red;
        annotation.text = text;
        annotation.position = position;
        annotation.fontSize = fontSize;
        session.addAnnotation(annotation);
        return annotation;
    }

    // Declared before the canvas, so it is built first and destroyed last.
    ScreenshotSession session;
    std::unique_ptr<AnnotationCanvasView> canvas;
};

struct PaintCounter : QObject
{
    // Keeps a reference to the caller's counter, which must therefore outlive the filter.
    explicit PaintCounter(int &count) : count(count) { }
    bool eventFilter(QObject *, QEvent *event) override
    {
        // The comparison adds 1 for a paint event and 0 for anything else.
        count += event->type() == QEvent::Paint;
        return false;
    }
    int &count;
};

// A table of named rows over the canvas fixture; rows print as their names.
template<class Row>
struct CanvasTable
    : CanvasFixture
    , ::testing::WithParamInterface<Row>
{
};

// GoogleTest finds PrintTo by the namespace of the row type, so it has to stay in this one. The
// constraint limits it to types with a name; without it a failing row would print as raw bytes.
template<class Row>
requires requires(const Row &row)
{
    row.name;
}
void PrintTo(const Row &row, std::ostream *out)
{
    *out << row.name;
}

struct CommitCase
{
    const char *name;
    AnnotationTool tool;
    qreal strokeWidth;
    QPointF from;
    QPointF to;
    bool committed;
};

using CanvasCommit = CanvasTable<CommitCase>;
} // namespace

TEST_P(CanvasCommit, DropsAnnotationsTooSmallAtRelease)
{
    const CommitCase &row = GetParam();
    session.setCurrentTool(row.tool);
    session.setCurrentStrokeWidth(row.strokeWidth);
    drag(row.from, row.to);
    // A dropped shape must leave no trace: nothing in the session, nothing still in progress and
    // no undo step.
    EXPECT_EQ(session.annotations().size(), row.committed ? 1u : 0u);
    EXPECT_FALSE(canvas->currentAnnotation().has_value());
    EXPECT_EQ(session.canUndo(), row.committed);
}

// Rows come in pairs around each limit. An arrow of 10 points is dropped and one of 11 stays. A
// blur needs more than 5 in both directions: 5 by 30 goes, 6 by 6 stays. A plain click with the
// draw tool counts at width 3 but not at 2, while highlighter and marker accept a click at 2.
INSTANTIATE_TEST_SUITE_P(Tools, CanvasCommit,
    ::testing::Values(
        CommitCase {"arrowOfTenIsDropped", AnnotationTool::arrow, 3, {100, 100}, {110, 100}, false},
        CommitCase {"arrowOfElevenStays", AnnotationTool::arrow, 3, {100, 100}, {111, 100}, true},
        CommitCase {"lineOfTenIsDropped", AnnotationTool::line, 3, {100, 100}, {100, 110}, false},
        CommitCase {
            "rectangleClickAtWidth2", AnnotationTool::rectangle, 2, {50, 50}, {50, 50}, false},
        CommitCase {"rectangleDrag", AnnotationTool::rectangle, 2, {50, 50}, {90, 80}, true},
        CommitCase {"blurOfFiveIsDropped", AnnotationTool::blur, 3, {50, 50}, {55, 80}, false},
        CommitCase {"blurOfSixStays", AnnotationTool::blur, 3, {50, 50}, {56, 56}, true},
        CommitCase {"drawClickAtWidth3", AnnotationTool::draw, 3, {70, 70}, {70, 70}, true},
        CommitCase {"drawClickAtWidth2", AnnotationTool::draw, 2, {70, 70}, {70, 70}, false},
        CommitCase {"highlighterClick", AnnotationTool::highlighter, 2, {70, 70}, {70, 70}, true},
        CommitCase {"markerClick", AnnotationTool::numberedMarker, 2, {70, 70}, {70, 70}, true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(CanvasFixture, DraggedShapesLandWhereThePointerWent)
{
    // A pan and a zoom in between: image points must still follow the pointer.
    wheel({0, 0}, {0, 120}, Qt::ControlModifier);
    wheel({20, 10}, {}, {}, Qt::ScrollUpdate);
    ASSERT_DOUBLE_EQ(session.zoomLevel(), 1.1);
    session.setCurrentTool(AnnotationTool::rectangle);
    // Drawn from right to left, so the stored rectangle has to be normalised: corners (120, 40)
    // and (60, 90) give x 60, y 40 and a size of 60 by 50.
    drag({120, 40}, {60, 90});
    ASSERT_EQ(session.annotations().size(), 1u);
    const QRectF rect = session.annotations()[0].as<RectangleAnnotation>()->rect;
    // Rounding to whole pixels costs up to half a pixel at each end, about 0.45 image points at
    // zoom 1.1, so a width can be off by 0.9.
    EXPECT_NEAR(rect.x(), 60, 1);
    EXPECT_NEAR(rect.y(), 40, 1);
    EXPECT_NEAR(rect.width(), 60, 1);
    EXPECT_NEAR(rect.height(), 50, 1);

    session.setCurrentTool(AnnotationTool::numberedMarker);
    drag({200, 150}, {200, 150});
    drag({250, 150}, {250, 150});
    ASSERT_EQ(session.annotations().size(), 3u);
    // The second marker gets number 2, and the counter already holds the number for the next one.
    EXPECT_EQ(session.annotations()[2].as<NumberedMarkerAnnotation>()->number, 2);
    EXPECT_EQ(session.markerCounter(), 3);
}

TEST_F(CanvasFixture, HandToolAtZoom2SelectsMovesAndResizes)
{
    RectangleAnnotation box;
    box.color = Qt::red;
    box.strokeWidth = 2;
    box.rect = QRectF(100, 100, 60, 40);
    session.addAnnotation(box);
    session.setZoomLevel(2);
    session.setCurrentTool(AnnotationTool::hand);

    // A press on an unselected annotation only selects it: the drag moves nothing.
    drag({101, 120}, {131, 120});
    // The press and the 30 point drag after it selected the box and left its rectangle as it was.
    ASSERT_EQ(session.selectedAnnotationId(), box.id);
    EXPECT_EQ(session.annotations()[0].as<RectangleAnnotation>()->rect, box.rect);

    // Now it moves.
    drag({101, 120}, {131, 110});
    // The pointer went 30 to the right and 10 up, so the origin goes from (100, 100) to (130, 90)
    // and the size stays.
    EXPECT_EQ(session.annotations()[0].as<RectangleAnnotation>()->rect, QRectF(130, 90, 60, 40));

    // The bounds' corner (192, 132): 4.5 image points away is 9 view points, a handle hit.
    // The corner keeps its offset from the pointer.
    const QRectF bounds = session.annotations()[0].bounds();
    drag(bounds.bottomRight() + QPointF(-4.5, 0), {220, 160});
    const QRectF resized = session.annotations()[0].as<RectangleAnnotation>()->rect;
    // The grab was 4.5 points left of the corner and the pointer ended at x 220, so the right edge
    // lands at 224.5. Vertically there was no offset, hence 160. At zoom 2 the two roundings add
    // up to at most half a point, just inside the tolerance.
    EXPECT_NEAR(resized.right(), 224.5, 0.6);
    EXPECT_NEAR(resized.bottom(), 160, 0.6);

    // 6 image points (12 view points) off the corner and outside the shape deselects.
    const QRectF now = session.annotations()[0].bounds();
    drag(now.bottomRight() + QPointF(6, 0), now.bottomRight() + QPointF(40, 0));
    EXPECT_FALSE(session.selectedAnnotationId().has_value());
    EXPECT_EQ(session.annotations()[0].as<RectangleAnnotation>()->rect, resized);
    // The one undo step is the adding of the box; neither the move nor the resize added another.
    EXPECT_EQ(session.undoCount(), 1);
}

TEST_F(CanvasFixture, ArrowEndsAreHandlesAndAStillGrabChangesNothing)
{
    ArrowAnnotation arrow;
    arrow.color = Qt::blue;
    arrow.strokeWidth = 3;
    arrow.startPoint = {50, 50};
    arrow.endPoint = {150, 100};
    session.addAnnotation(arrow);
    session.setSelectedAnnotationId(arrow.id);
    session.setCurrentTool(AnnotationTool::hand);

    // Pressed one point off the arrow's start. An end that jumped to the pointer on press would
    // now be at (51, 51).
    QTest::mouseClick(canvas.get(), Qt::LeftButton, {}, at({51, 51}));
    EXPECT_EQ(session.annotations()[0].as<ArrowAnnotation>()->startPoint, QPointF(50, 50));
    // Grabbed one point beside the end, which then lands exactly on the pointer at (180, 20).
    // Unlike the box's corner, an arrow end does not keep the offset of the grab.
    drag({149, 100}, {180, 20});
    EXPECT_EQ(session.annotations()[0].as<ArrowAnnotation>()->endPoint, QPointF(180, 20));
    EXPECT_EQ(session.annotations()[0].as<ArrowAnnotation>()->startPoint, QPointF(50, 50));
}

TEST_F(CanvasFixture, TextDraggedPastItsOppositeCornerKeepsAPositiveSize)
{
    const TextAnnotation text = addText(QStringLiteral("Label"), {100, 100}, 30);
    session.setSelectedAnnotationId(text.id);
    session.setCurrentTool(AnnotationTool::hand);
    const QRectF b = session.annotations()[0].bounds();
    // The top-right handle (maxX, minY) taken far past the left and the top edges.
    drag(QPointF(b.right(), b.top()), QPointF(b.left() - 80, b.bottom() + 60));
    const auto *resized = session.annotations()[0].as<TextAnnotation>();
    // A size computed from the signed distance would turn negative here and leave text that can't
    // be drawn or hit; the centre must still count as inside.
    EXPECT_GT(resized->fontSize, 0);
    EXPECT_TRUE(session.annotations()[0].contains(session.annotations()[0].bounds().center()));
}

namespace {
struct ZoomCase
{
    const char *name;
    QPoint pixelDelta;
    QPoint angleDelta;
    Qt::KeyboardModifiers modifiers;
    Qt::ScrollPhase phase;
    qreal zoom;
    QPointF pan;
};

using CanvasZoom = CanvasTable<ZoomCase>;
} // namespace

TEST_P(CanvasZoom, WheelZoomsOnlyWithCtrlAndTouchpadsPan)
{
    const ZoomCase &row = GetParam();
    wheel(row.pixelDelta, row.angleDelta, row.modifiers, row.phase);
    EXPECT_DOUBLE_EQ(session.zoomLevel(), row.zoom);
    EXPECT_EQ(canvas->panOffset(), row.pan);
}

// One notch of 120 adds 0.1, and a pixel delta counts 0.01 per pixel and wins over the angle: -30
// gives 0.7 although the notch points the other way. 900 pixels would lead to 10 and stop at 4;
// -900 would go below zero and stops at 0.25. Panning turns y around, so a delta of (4, 9) becomes
// an offset of (4, -9).
INSTANTIATE_TEST_SUITE_P(Input, CanvasZoom,
    ::testing::Values(
        ZoomCase {"notchIsTen", {}, {0, 120}, Qt::ControlModifier, Qt::NoScrollPhase, 1.1, {}},
        ZoomCase {"pixelsWin", {0, -30}, {0, 120}, Qt::ControlModifier, Qt::NoScrollPhase, 0.7, {}},
        ZoomCase {"clampedAt4", {0, 900}, {}, Qt::ControlModifier, Qt::NoScrollPhase, 4, {}},
        ZoomCase {
            "clampedAtQuarter", {0, -900}, {}, Qt::ControlModifier, Qt::NoScrollPhase, 0.25, {}},
        ZoomCase {"plainWheelDoesNothing", {}, {0, 120}, {}, Qt::NoScrollPhase, 1, {}},
        ZoomCase {"momentumDoesNothing", {4, 9}, {}, {}, Qt::ScrollMomentum, 1, {}},
        ZoomCase {"touchpadPansYUp", {4, 9}, {}, {}, Qt::ScrollUpdate, 1, {4, -9}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(CanvasFixture, PinchScalesTheZoomWithinItsLimits)
{
    auto pinch = [this](qreal value) {
        QNativeGestureEvent event(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(),
            2, QPointF(300, 200), QPointF(300, 200), QPointF(300, 200), value, QPointF());
        QApplication::sendEvent(canvas.get(), &event);
    };
    pinch(0.5);
    EXPECT_DOUBLE_EQ(session.zoomLevel(), 1.5);
    // The value scales the zoom instead of being added to it: 1.5 × (1 - 1) is 0, which is raised
    // to the lower limit of 0.25. Adding would have given 0.5.
    pinch(-1);
    EXPECT_DOUBLE_EQ(session.zoomLevel(), 0.25);
}

// --- inline text -----------------------------------------------------------------------------

TEST_F(CanvasFixture, NewTextOpensSmallGrowsUpwardAndCommits)
{
    session.setCurrentTool(AnnotationTool::text);
    QTest::mouseClick(canvas.get(), Qt::LeftButton, {}, at({100, 100}));
    ASSERT_NE(textView(), nullptr);
    TextFieldContainer *field = canvas->textField();
    // The outer frame is 4 larger than the text frame on each side: 200 by 32 inside 208 by 40.
    EXPECT_EQ(field->textFrameUp().size(), QSizeF(200, 32));
    EXPECT_EQ(field->frameUp().size(), QSizeF(208, 40));
    const QRect before = field->geometry();

    QTest::keyClicks(textView(), QStringLiteral("Hi"));
    EXPECT_GE(field->textFrameUp().height(), 40);
    // The bottom edge stays; the text view sits 12 from the top.
    EXPECT_EQ(field->geometry().bottom(), before.bottom());
    EXPECT_EQ(textView()->geometry().top(), 12);

    // Return with Shift or with Alt breaks the line instead of committing, which accounts for the
    // two line breaks in the text below.
    QTest::keyClick(textView(), Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClick(textView(), Qt::Key_Return, Qt::AltModifier);
    QTest::keyClicks(textView(), QStringLiteral("there"));
    EXPECT_EQ(session.annotations().size(), 0u);
    QTest::keyClick(textView(), Qt::Key_Return);
    ASSERT_EQ(session.annotations().size(), 1u);
    // The field is gone once the text is committed, so textView() gives null from here on.
    EXPECT_EQ(canvas->textField(), nullptr);
    const auto *text = session.annotations()[0].as<TextAnnotation>();
    EXPECT_EQ(text->text, QStringLiteral("Hi\n\nthere"));
    EXPECT_DOUBLE_EQ(text->fontSize, 24);
    // The field grew while typing, yet the text lands where the click was, within half a point.
    EXPECT_NEAR(text->position.x(), 100, 0.5);
    EXPECT_NEAR(text->position.y(), 100, 0.5);
    EXPECT_EQ(text->color, session.currentColor());
}

namespace {
struct FinishCase
{
    const char *name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

using TextFinish = CanvasTable<FinishCase>;
} // namespace

TEST_P(TextFinish, KeysThatCommit)
{
    session.setCurrentTool(AnnotationTool::text);
    QTest::mouseClick(canvas.get(), Qt::LeftButton, {}, at({100, 100}));
    // A single space would be lost if the text were trimmed before checking whether it is empty.
    QTest::keyClicks(textView(), QStringLiteral(" "));
    QTest::keyClick(textView(), GetParam().key, GetParam().modifiers);
    // One space is text too.
    ASSERT_EQ(session.annotations().size(), 1u);
    EXPECT_EQ(session.annotations()[0].as<TextAnnotation>()->text, QStringLiteral(" "));
}

INSTANTIATE_TEST_SUITE_P(Keys, TextFinish,
    ::testing::Values(FinishCase {"Return", Qt::Key_Return, {}},
        FinishCase {"KeypadEnter", Qt::Key_Enter, Qt::KeypadModifier},
        FinishCase {"CtrlReturn", Qt::Key_Return, Qt::ControlModifier},
        FinishCase {"Escape", Qt::Key_Escape, {}}),
    [](const auto &info) { return std::string(info.param.name); });

namespace {
struct EditCase
{
    const char *name;
    qreal zoom;
};

using TextEditAtZoom = CanvasTable<EditCase>;
} // namespace

TEST_P(TextEditAtZoom, UnchangedEditKeepsSizeAndPosition)
{
    const TextAnnotation text = addText(QStringLiteral("Note"), {120, 80});
    session.setZoomLevel(GetParam().zoom);
    session.setCurrentTool(AnnotationTool::text);
    // A click inside an existing text with the text tool opens that text for editing instead of
    // starting a new one.
    QTest::mouseClick(canvas.get(), Qt::LeftButton, {}, at(text.bounds().center()));
    ASSERT_NE(textView(), nullptr);
    // The editor works in widget pixels, so the font is scaled by the zoom: 24 becomes 48 at zoom
    // 2.
    EXPECT_DOUBLE_EQ(textView()->fontPixelSize(), 24 * GetParam().zoom);
    EXPECT_EQ(textView()->toPlainText(), QStringLiteral("Note"));
    QTest::keyClick(textView(), Qt::Key_Escape);
    ASSERT_EQ(session.annotations().size(), 1u);
    const auto *edited = session.annotations()[0].as<TextAnnotation>();
    EXPECT_EQ(edited->id, text.id);
    EXPECT_DOUBLE_EQ(edited->fontSize, 24);
    // One widget pixel of tolerance, in image points: 1 at zoom 1 but only 0.5 at zoom 2.
    EXPECT_NEAR(edited->position.x(), 120, 1 / GetParam().zoom);
    EXPECT_NEAR(edited->position.y(), 80, 1 / GetParam().zoom);
    // One step for adding the text and one for committing the edit, even though nothing in it
    // changed.
    EXPECT_EQ(session.undoCount(), 2);
}

INSTANTIATE_TEST_SUITE_P(Zooms, TextEditAtZoom,
    ::testing::Values(EditCase {"one", 1}, EditCase {"two", 2}, EditCase {"oneTenth", 1.1}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(CanvasFixture, TextUnderEditIsHiddenAndAnEmptiedEditChangesNothing)
{
    const TextAnnotation text = addText(QStringLiteral("MMMM"), {100, 100}, 60);
    // Counts clearly red pixels within the text's bounds in a full render of the canvas. The
    // bounds' size is used unscaled, which is right only at zoom 1.
    auto reddest = [this, &text] {
        const QImage full = canvas->renderFull();
        const QRect area = canvas
                               ->widgetRect(QRectF(canvas->viewPoint(text.bounds().topLeft()),
                                   text.bounds().size()))
                               .toRect();
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor c = full.pixelColor(x, y);
                count += c.red() > 200 && c.green() < 80;
            }
        }
        return count;
    };
    // Makes sure that the text can be found at all; otherwise the zero during editing would prove
    // nothing.
    ASSERT_GT(reddest(), 50);
    session.setCurrentTool(AnnotationTool::text);
    QTest::mouseClick(canvas.get(), Qt::LeftButton, {}, at(text.bounds().center()));
    ASSERT_NE(textView(), nullptr);
    EXPECT_EQ(reddest(), 0);

    textView()->selectAll();
    QTest::keyClick(textView(), Qt::Key_Backspace);
    QTest::keyClick(textView(), Qt::Key_Return);
    ASSERT_EQ(session.annotations().size(), 1u);
    EXPECT_EQ(session.annotations()[0].as<TextAnnotation>()->text, QStringLiteral("MMMM"));
    // Just the step from adding the text: an edit that ends empty is dropped, and the old text is
    // drawn again.
    EXPECT_EQ(session.undoCount(), 1);
    EXPECT_GT(reddest(), 50);
}

TEST_F(CanvasFixture, EditorFollowsTheColourAndItsHandlesResize)
{
    session.setCurrentTool(AnnotationTool::text);
    QTest::mouseClick(canvas.get(), Qt::LeftButton, {}, at({60, 150}));
    TextFieldContainer *field = canvas->textField();
    ASSERT_NE(field, nullptr);
    session.setCurrentColor(Qt::blue);
    EXPECT_EQ(textView()->textColor(), QColor(Qt::blue));
    EXPECT_EQ(field->borderColor(), QColor(Qt::blue));

    // Left handle at (4, mid): dragging it right narrows, never below 100.
    const QPoint left(4, field->height() / 2);
    // Moving 300 to the right would take a width of 208 below zero, so the result shows the lower
    // limit.
    QTest::mousePress(field, Qt::LeftButton, {}, left);
    QTest::mouseMove(field, left + QPoint(300, 0));
    QTest::mouseRelease(field, Qt::LeftButton, {}, left + QPoint(300, 0));
    EXPECT_EQ(field->frameUp().width(), 100);

    // The corner: twice the width and height doubles the font; the top edge stays.
    const qreal top = field->frameUp().bottom();
    const QSizeF start = field->frameUp().size();
    const QPoint corner(field->width() - 4, field->height() - 4);
    QTest::mousePress(field, Qt::LeftButton, {}, corner);
    // Moves by one whole width and height, so both double, from 100 to 200 in width, and the font
    // goes from 24 to 48.
    QTest::mouseMove(field, corner + QPointF(start.width(), start.height()).toPoint());
    // The release is back at the starting position, yet the size stays as the last move left it.
    QTest::mouseRelease(field, Qt::LeftButton, {}, corner);
    EXPECT_EQ(field->frameUp().size(), start * 2);
    EXPECT_DOUBLE_EQ(field->frameUp().bottom(), top);
    EXPECT_DOUBLE_EQ(textView()->fontPixelSize(), 48);
}

TEST_F(CanvasFixture, PastingKeepsPlainText)
{
    session.setCurrentTool(AnnotationTool::text);
    QTest::mouseClick(canvas.get(), Qt::LeftButton, {}, at({60, 150}));
    // The clipboard takes ownership of the data in setMimeData(), so it must not be deleted here.
    auto *rich = new QMimeData;
    rich->setHtml(QStringLiteral("<b style='color:green'>bold</b>"));
    rich->setText(QStringLiteral("bold"));
    QApplication::clipboard()->setMimeData(rich);
    textView()->paste();
    EXPECT_EQ(textView()->toPlainText(), QStringLiteral("bold"));
    QTextCursor cursor(textView()->document());
    // Position 2 lies inside the word, so the format read is that of a pasted character. Green or
    // bold carried over from the HTML would show up as one of the two properties.
    cursor.setPosition(2);
    EXPECT_FALSE(cursor.charFormat().hasProperty(QTextFormat::ForegroundBrush));
    EXPECT_FALSE(cursor.charFormat().hasProperty(QTextFormat::FontWeight));
}

// --- painting --------------------------------------------------------------------------------

TEST_F(CanvasFixture, PartialRepaintsWhileDrawingMatchAFullRepaint)
{
    RectangleAnnotation box;
    box.color = Qt::darkGreen;
    box.strokeWidth = 5;
    box.rect = QRectF(40, 40, 200, 120);
    session.addAnnotation(box);
    BlurAnnotation blur;
    blur.rect = QRectF(200, 100, 80, 80);
    session.addAnnotation(blur);
    // The selected box and the blur lie in the way of the arrow, so each partial repaint has to
    // restore selection marks and blurred pixels as well as plain shapes.
    session.setSelectedAnnotationId(box.id);
    session.setCurrentTool(AnnotationTool::arrow);
    canvas->show();
    // The pixels are read back from the window itself, so it has to be on screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(canvas.get()));

    QTest::mousePress(canvas.get(), Qt::LeftButton, {}, at({60, 60}));
    // The arrow grows and then shrinks back to (120, 90), so whatever an earlier position left
    // behind would stay visible.
    for (QPointF p : {QPointF(200, 200), QPointF(300, 250), QPointF(120, 90)}) {
        QTest::mouseMove(canvas.get(), at(p));
        // Events are processed after each move; otherwise the updates would merge into one and the
        // partial repaints would not take place.
        QApplication::processEvents();
    }
    ASSERT_TRUE(canvas->currentAnnotation().has_value());
    // The window's own pixels are the sum of the partial repaints, while renderFull() draws it all
    // afresh. Both are brought to one format so that their pixel values can be compared.
    const QImage shown = canvas->screen()
                             ->grabWindow(canvas->winId())
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    const QImage full = canvas->renderFull().convertToFormat(QImage::Format_RGB32);
    // Only the area of the capture is compared, not the margin around it.
    const QRect image = canvas->widgetRect(canvas->imageRect()).toRect();
    int differing = 0;
    for (int y = image.top(); y <= image.bottom(); ++y) {
        for (int x = image.left(); x <= image.right(); ++x) {
            differing += shown.pixel(x, y) != full.pixel(x, y);
        }
    }
    EXPECT_EQ(differing, 0);
    QTest::mouseRelease(canvas.get(), Qt::LeftButton, {}, at({120, 90}));
}

TEST_F(CanvasFixture, TakingOrLosingTheFocusRepaintsNothing)
{
    canvas->setFocusPolicy(Qt::StrongFocus);
    canvas->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(canvas.get()));
    // Delivers any update still pending from showing the window, so it isn't counted below.
    QCoreApplication::sendPostedEvents(canvas.get(), QEvent::UpdateRequest);
    int paints = 0;
    PaintCounter counter(paints);
    canvas->installEventFilter(&counter);
    for (const QEvent::Type type : {QEvent::FocusIn, QEvent::FocusOut}) {
        // The focus events are sent directly, so the outcome doesn't depend on the window manager
        // activating the window.
        QFocusEvent focus(type, Qt::ActiveWindowFocusReason);
        QApplication::sendEvent(canvas.get(), &focus);
        // A repaint asked for in the focus handler would only be queued; delivering the request
        // makes it count now.
        QCoreApplication::sendPostedEvents(canvas.get(), QEvent::UpdateRequest);
    }
    EXPECT_EQ(paints, 0);
    // The counter counts: a change that does show is painted.
    canvas->update();
    QCoreApplication::sendPostedEvents(canvas.get(), QEvent::UpdateRequest);
    EXPECT_EQ(paints, 1);
}

namespace {
// The canvas painted the plain way, every layer whole: the background, the shadow under the
// frame, the white frame, the capture one to one and its outline.
QImage paintedWhole(const QSize &size, const QImage &capture, const QColor &background)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Centres the capture in the canvas. An odd difference leaves half pixels: 401 wide in 600
    // starts at 99.5.
    const QRectF r((size.width() - capture.width()) * 0.5, (size.height() - capture.height()) * 0.5,
        capture.width(), capture.height());
    const QRectF frame = r.adjusted(-1, -1, 1, 1);
    painter.save();
    // The shadow is kept out of the frame's pixels, rounded outward to whole ones.
    painter.setClipRegion(QRegion(image.rect()) - QRegion(frame.toAlignedRect()));
    painter.setPen(Qt::NoPen);
    // Eight rounded rectangles from the largest to the smallest, shifted down by 2. The alpha
    // rises from 1 at i = 8 to 11 at i = 1, and as they overlap the shadow darkens towards the
    // frame.
    for (int i = 8; i >= 1; --i) {
        painter.setBrush(QColor(0, 0, 0, int(255 * 0.2 / 8 * (9 - i) / 4.5)));
        painter.drawRoundedRect(frame.translated(0, 2).adjusted(-i, -i, i, i), i, i);
    }
    painter.restore();
    painter.fillRect(frame, Qt::white);
    painter.save();
    // Source mode copies the capture's pixels in place of blending them with the white below.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(r.topLeft(), capture);
    painter.restore();
    painter.setPen(QPen(QColor(0, 0, 0, int(255 * 0.1)), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(r);
    return image;
}

struct CaptureCase
{
    const char *name;
    QSize capture;
};
// Apart from the canvas fixture, because each row needs a capture of its own size and so builds
// its own session.
class CanvasCapturePaint : public ::testing::TestWithParam<CaptureCase>
{
};
} // namespace

// The canvas leaves out what the capture hides (all of the background, shadow and frame when
// it is larger than the canvas) and shows the same pixels as painting every layer whole.
TEST_P(CanvasCapturePaint, ShowsWhatPaintingEveryLayerWholeShows)
{
    ScreenshotSession::setEditorFactory(
        [](ScreenshotSession &) { return std::make_unique<NoWindow>(); });
    QImage capture(GetParam().capture, QImage::Format_RGB32);
    for (int y = 0; y < capture.height(); ++y) {
        for (int x = 0; x < capture.width(); ++x) {
            // Hue and brightness change from pixel to pixel, so a capture drawn even one pixel off
            // would show as a difference; a plain fill would hide it.
            capture.setPixelColor(
                x, y, QColor::fromHsv((x * 7 + y * 3) % 360, 180, 60 + (x + y) % 190));
        }
    }
    ScreenshotSession session;
    session.handleCapturedImage(capture);
    AnnotationCanvasView canvas(&session);
    const QColor background(236, 238, 241);
    canvas.setBackgroundColor(background);
    canvas.resize(600, 400);
    const QImage want = paintedWhole(canvas.size(), capture, background);
    // Checks both ways of getting the picture, the widget's own painting and the full render,
    // against the same expected image.
    for (const QImage &shown : {canvas.grab().toImage(), canvas.renderFull()}) {
        const QImage got = shown.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        ASSERT_EQ(got.size(), want.size());
        int differing = 0;
        for (int y = 0; y < want.height(); ++y) {
            for (int x = 0; x < want.width(); ++x) {
                differing += got.pixel(x, y) != want.pixel(x, y);
            }
        }
        EXPECT_EQ(differing, 0);
    }
    // There is no TearDown in this fixture, so the static factory is cleared here.
    ScreenshotSession::setEditorFactory(nullptr);
}

// Sizes on both sides of the 600 by 400 canvas. Odd ones put the edges on half pixels: 401 by 299
// starts at (99.5, 50.5), and 601 by 401 at (-0.5, -0.5), reaching just half a pixel past each
// edge. In WiderOnly and TallerOnly the margin stays visible in one direction alone.
INSTANTIATE_TEST_SUITE_P(Sizes, CanvasCapturePaint,
    ::testing::Values(CaptureCase {"Inside", {400, 300}},
        CaptureCase {"InsideOffHalfPixels", {401, 299}},
        CaptureCase {"CoversTheCanvas", {900, 700}},
        CaptureCase {"CoversOffHalfPixels", {1201, 803}}, CaptureCase {"WiderOnly", {900, 301}},
        CaptureCase {"TallerOnly", {251, 700}}, CaptureCase {"OnePixelLarger", {601, 401}},
        CaptureCase {"SameSize", {600, 400}}),
    [](const auto &info) { return std::string(info.param.name); });
