/*
 * Tests the session's undo history, selection, marker numbering and the cycling of colour and
 * width, without an editor window. Small helpers build annotations, and most list checks compare
 * ids, which stay with an annotation when it is copied. The list runs from bottom to top, so its
 * last entry is drawn and picked first. Edits made through the session are recorded as steps, and
 * undoing one moves it to the redo stack until a new edit clears that stack.
 */
#include "app/screenshot/AnnotationCommand.h"
#include "app/screenshot/ScreenshotPalette.h"
#include "app/screenshot/ScreenshotSession.h"
#include "platform/core/Log.h"

#include <gtest/gtest.h>

namespace {
// A 10 by 10 box at the given x. Each call must yield its own id, since the tests tell the boxes
// apart by id alone.
BlurAnnotation blurAt(qreal x)
{
    BlurAnnotation blur;
    blur.rect = {x, 0, 10, 10};
    return blur;
}

// Places marker n at (n * 50, 50), so marker 3 sits at (150, 50). The number comes from the
// caller; nothing is counted here.
NumberedMarkerAnnotation markerNumbered(int number)
{
    NumberedMarkerAnnotation marker;
    marker.number = number;
    marker.center = {number * 50.0, 50};
    return marker;
}

// Keeps the order of the list, so comparing two results checks position as well as presence.
std::vector<QUuid> ids(const ScreenshotSession &session)
{
    std::vector<QUuid> result;
    for (const Annotation &a : session.annotations()) {
        result.push_back(a.id());
    }
    return result;
}
} // namespace

TEST(ScreenshotHistory, UndoAndRedo)
{
    ScreenshotSession session;
    // With both stacks empty these calls must return without effect or crash.
    session.undo();
    session.redo();
    EXPECT_TRUE(session.annotations().empty());
    EXPECT_EQ(session.undoCount() + session.redoCount(), 0);

    const Annotation a = blurAt(0), b = blurAt(20), c = blurAt(40);
    session.addAnnotation(a);
    session.addAnnotation(b);
    // This puts b on the redo stack. Adding c then discards it, which leaves a and c.
    session.undo();
    session.addAnnotation(c);
    EXPECT_EQ(session.redoCount(), 0) << "a new edit drops what was undone";
    EXPECT_EQ(ids(session), (std::vector<QUuid> {a.id(), c.id()}));

    ScreenshotSession once;
    once.addAnnotation(a);
    once.undo();
    once.redo();
    once.redo();
    EXPECT_EQ(ids(once), std::vector<QUuid> {a.id()}) << "a second redo does nothing";
}

TEST(ScreenshotHistory, RemovalsComeBackWhereTheyWere)
{
    ScreenshotSession session;
    const Annotation a = blurAt(0), b = blurAt(20), c = blurAt(40);
    for (const Annotation &x : {a, b, c}) {
        session.addAnnotation(x);
    }
    // Taken from the middle, so an undo that merely appended would give a, c, b and fail.
    session.removeAnnotation(b);
    session.undo();
    EXPECT_EQ(ids(session), (std::vector<QUuid> {a.id(), b.id(), c.id()}));

    // Both removals happen at index 1, as c moves up once b is gone. Undoing in reverse puts c
    // back at 1 and then b at 1, which restores a, b, c.
    session.removeAnnotation(b);
    session.removeAnnotation(c);
    session.undo();
    session.undo();
    EXPECT_EQ(ids(session), (std::vector<QUuid> {a.id(), b.id(), c.id()}));

    // An annotation not in the list: recorded with no index, removes and restores nothing.
    session.redo();
    // The redo before this took b out again and left the removal of c on the redo stack. Removing
    // an unknown annotation still counts as a new edit and drops it.
    const Annotation stranger = blurAt(99);
    session.removeAnnotation(stranger);
    EXPECT_EQ(session.redoCount(), 0);
    const int undos = session.undoCount();
    session.undo();
    // The empty step is used up like any other, although the list stays the same.
    EXPECT_EQ(session.undoCount(), undos - 1);
    EXPECT_EQ(ids(session), (std::vector<QUuid> {a.id(), c.id()}));

    // Two entries with one id both go.
    ScreenshotSession twins;
    // The same annotation is appended twice, so a removal that stopped at the first match would
    // leave one behind.
    twins.appendAnnotation(a);
    twins.appendAnnotation(a);
    twins.removeAnnotationsWithId(a.id());
    EXPECT_TRUE(twins.annotations().empty());
}

TEST(ScreenshotHistory, MarkerNumbering)
{
    ScreenshotSession session;
    for (int n = 1; n <= 3; ++n) {
        // The marker is numbered from the counter before it is added, and adding it moves the
        // counter on: 1, 2, 3, then 4 is next.
        session.addNumberedMarker(markerNumbered(session.markerCounter()));
    }
    EXPECT_EQ(session.markerCounter(), 4);
    // Undoing an added marker gives its number back, so the next marker is 3 again and the
    // sequence has no gap.
    session.undo();
    EXPECT_EQ(session.markerCounter(), 3);
    session.addNumberedMarker(markerNumbered(session.markerCounter()));
    EXPECT_EQ(session.annotations().back().as<NumberedMarkerAnnotation>()->number, 3);
    EXPECT_EQ(session.markerCounter(), 4);

    // Deleting marker 2 with the delete key keeps the count, and so does undoing it.
    session.setSelectedAnnotationId(session.annotations()[1].id());
    // Starts after the setup, so it holds only what the removal logs. The message texts are
    // matched literally and must change together with this test.
    Log::Capture log;
    session.removeSelectedAnnotation();
    EXPECT_EQ(session.markerCounter(), 4);
    EXPECT_FALSE(session.selectedAnnotationId());
    EXPECT_TRUE(log.contains(QStringLiteral("🔥 Annotations count BEFORE: 3")));
    EXPECT_TRUE(log.contains(QStringLiteral("🔥 Annotations count AFTER: 2")));
    EXPECT_TRUE(log.contains(QStringLiteral("🔥 Stack trace:")));
    session.undo();
    EXPECT_EQ(session.markerCounter(), 4);
    EXPECT_EQ(session.annotations().size(), 3u);

    // The first removal cleared the selection and undo did not bring it back, so this second call
    // finds nothing selected and only logs that.
    log.clear();
    session.removeSelectedAnnotation();
    EXPECT_TRUE(log.contains(
        QStringLiteral("🔥 removeSelectedAnnotation called but NO SELECTION - ignoring")));
}

TEST(ScreenshotHistory, TextEditsMoveToTheTop)
{
    ScreenshotSession session;
    TextAnnotation text;
    text.text = QStringLiteral("old");
    session.addAnnotation(text);
    const Annotation other = blurAt(0);
    session.addAnnotation(other);
    // The copy keeps the id; only the text differs.
    TextAnnotation edited = text;
    edited.text = QStringLiteral("new");
    // The edited text leaves its place and goes to the end: text, other becomes other, new.
    session.editTextAnnotation(text, edited);
    ASSERT_EQ(session.annotations().size(), 2u);
    EXPECT_EQ(session.annotations().back().as<TextAnnotation>()->text, QStringLiteral("new"));
    // Undo restores the old wording but not the old position, so the text stays above the other
    // annotation.
    session.undo();
    EXPECT_EQ(session.annotations().back().as<TextAnnotation>()->text, QStringLiteral("old"));
    EXPECT_EQ(session.annotations().front().id(), other.id());
}

TEST(ScreenshotHistory, CommandsOfAReleasedSessionDoNothing)
{
    // Held by pointer so that the session can be destroyed while the two commands, which live on
    // the stack, outlast it.
    auto session = std::make_unique<ScreenshotSession>();
    AddAnnotationCommand add(session.get(), blurAt(0));
    AddNumberedMarkerCommand marker(session.get(), markerNumbered(1));
    // While the session lives they act on it.
    add.execute();
    marker.execute();
    EXPECT_EQ(session->annotations().size(), 2u);
    EXPECT_EQ(session->markerCounter(), 2);
    // Undone in reverse order of execution. Taking the marker back also returns the counter from 2
    // to 1.
    marker.undo();
    add.undo();
    EXPECT_TRUE(session->annotations().empty());
    EXPECT_EQ(session->markerCounter(), 1);

    // Released, they touch nothing: a read of the freed session aborts this (ASan) build.
    session.reset();
    add.execute();
    add.undo();
    marker.execute();
    marker.undo();
}

TEST(ScreenshotHistory, SelectionPicksTheTopmost)
{
    ScreenshotSession session;
    const Annotation below = blurAt(0);
    BlurAnnotation overlapping;
    overlapping.rect = {5, 0, 10, 10};
    const Annotation above = overlapping;
    session.addAnnotation(below);
    session.addAnnotation(above);
    // The boxes span x from 0 to 10 and from 5 to 15, so this point lies in both and the one added
    // last must win.
    session.selectAnnotation({7, 5});
    EXPECT_EQ(session.selectedAnnotationId(), above.id());
    // A click that hits nothing clears the selection.
    session.selectAnnotation({500, 500});
    EXPECT_FALSE(session.selectedAnnotationId());

    session.setSelectedAnnotationId(above.id());
    // Removes the selected annotation while its id stays selected. Code that has an id must
    // therefore still check selectedAnnotation() for null.
    session.undo();
    EXPECT_EQ(session.selectedAnnotationId(), above.id()) << "undo keeps the id";
    EXPECT_EQ(session.selectedAnnotation(), nullptr) << "but it selects nothing";
}

TEST(ScreenshotHistory, ColourAndWidthCycling)
{
    const QList<QColor> &palette = ScreenshotPalette::availableColors();
    struct ColorRow
    {
        const char *name;
        QColor start;
        bool forward;
        // An index into the palette. The near match row starts close to entry 1 without equalling
        // it and must move on to entry 2, so the lookup needs a tolerance.
        int expected;
    } colorRows[] = {
        {"outside the palette forward gives red", QColor(12, 34, 56), true, 0},
        {"outside the palette backward gives gray", QColor(12, 34, 56), false, 9},
        {"gray forward wraps to red", palette[9], true, 0},
        {"red backward wraps to gray", palette[0], false, 9},
        {"near match counts as the entry", QColor::fromRgbF(0.995f, 0.5f, 0.005f), true, 2},
    };
    for (const ColorRow &row : colorRows) {
        // A new session for each row, so that no colour carries over from the row before.
        ScreenshotSession session;
        session.setCurrentColor(row.start);
        row.forward ? session.cycleColorForward() : session.cycleColorBackward();
        EXPECT_EQ(session.currentColor(), palette[row.expected]) << row.name;
    }
    struct WidthRow
    {
        const char *name;
        qreal start;
        bool forward;
        // A width missing from the cycle counts as being outside it: forward starts at the first
        // value, 1, and backward at the last, 8.
        qreal expected;
    } widthRows[] = {
        {"8 forward wraps to 1", 8, true, 1},
        {"1 backward wraps to 8", 1, false, 8},
        {"5 is not in the list: forward gives 1", 5, true, 1},
        {"5 is not in the list: backward gives 8", 5, false, 8},
        {"4 forward skips 5", 4, true, 6},
    };
    for (const WidthRow &row : widthRows) {
        ScreenshotSession session;
        session.setCurrentStrokeWidth(row.start);
        row.forward ? session.cycleStrokeWidthForward() : session.cycleStrokeWidthBackward();
        EXPECT_EQ(session.currentStrokeWidth(), row.expected) << row.name;
    }

    // With a selection only the annotation changes, outside the history.
    ScreenshotSession session;
    ArrowAnnotation arrow;
    arrow.color = palette[1];
    arrow.strokeWidth = 3;
    session.addAnnotation(arrow);
    session.setSelectedAnnotationId(arrow.id);
    session.cycleColorForward();
    session.cycleStrokeWidthBackward();
    EXPECT_EQ(session.selectedAnnotation()->color(), palette[2]);
    EXPECT_EQ(session.selectedAnnotation()->strokeWidth(), 2);
    // The session's current colour and width were never set here, so these are its starting
    // values, untouched by the cycling.
    EXPECT_EQ(session.currentColor(), palette[0]);
    EXPECT_EQ(session.currentStrokeWidth(), 3);
    // The one step is the added arrow.
    EXPECT_EQ(session.undoCount(), 1);

    // A selection naming nothing changes nothing.
    session.setSelectedAnnotationId(QUuid::createUuid());
    // An id that matches nothing still counts as a selection, so the cycling must not fall back to
    // the current colour.
    session.cycleColorForward();
    EXPECT_EQ(session.currentColor(), palette[0]);
    EXPECT_EQ(session.annotations().front().color(), palette[2]);
}
