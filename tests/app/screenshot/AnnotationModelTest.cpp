/*
 * Checks the geometry of annotations and the names of the tools without showing a window. Small
 * builders make one concrete shape each, and the tests wrap it in the common Annotation type, so
 * one table can run every kind through the same bounds() or contains() call. The resize and move
 * checks go back to the concrete kind with as<>() to read single fields. No state is shared
 * between the tests.
 */
#include "app/screenshot/Annotation.h"
#include "app/screenshot/AnnotationTool.h"

#include <gtest/gtest.h>

namespace {
QRectF rounded(const QRectF &r)
{
    return {std::round(r.x() * 1000) / 1000, std::round(r.y() * 1000) / 1000,
        std::round(r.width() * 1000) / 1000, std::round(r.height() * 1000) / 1000};
}

ArrowAnnotation arrow(QPointF a, QPointF b, qreal w)
{
    ArrowAnnotation arrow;
    arrow.startPoint = a;
    arrow.endPoint = b;
    arrow.strokeWidth = w;
    return arrow;
}

LineAnnotation line(QPointF a, QPointF b, qreal w)
{
    LineAnnotation line;
    line.startPoint = a;
    line.endPoint = b;
    line.strokeWidth = w;
    return line;
}

RectangleAnnotation rectangle(QRectF r, qreal w, bool filled)
{
    RectangleAnnotation rect;
    rect.rect = r;
    rect.strokeWidth = w;
    rect.filled = filled;
    return rect;
}

// Takes the points by value and moves them on, so callers can pass a braced list, also an empty
// one.
DrawPathAnnotation path(std::vector<QPointF> points, qreal w)
{
    DrawPathAnnotation path;
    path.points = std::move(points);
    path.strokeWidth = w;
    return path;
}
} // namespace

TEST(AnnotationModel, BoundsOfEveryKind)
{
    NumberedMarkerAnnotation marker;
    marker.center = {50, 60};
    marker.radius = 20;
    BlurAnnotation blur;
    blur.rect = {10, 20, 30, 40};
    HighlighterAnnotation highlighter;
    highlighter.points = {{10, 10}, {30, 50}};
    highlighter.strokeWidth = 20;
    // The name is printed when a row fails, which is the only way to tell the rows of the loop
    // apart.
    struct Row
    {
        const char *name;
        Annotation annotation;
        QRectF expected;
    } rows[] = {
        {"arrow is 20 larger on its maximum sides only", arrow({10, 10}, {50, 30}, 3),
            {7, 7, 66, 46}},
        {"reversed arrow gives the same box", arrow({50, 30}, {10, 10}, 3), {7, 7, 66, 46}},
        {"line grows by its width on every side", line({10, 10}, {50, 30}, 3), {7, 7, 46, 26}},
        {"rectangle grows by its width", rectangle({0, 0, 100, 100}, 3, false), {-3, -3, 106, 106}},
        {"rectangle with negative size is standardised",
            rectangle({100, 100, -100, -100}, 3, false), {-3, -3, 106, 106}},
        {"one-point path is 2w square around it", path({{20, 20}}, 4), {16, 16, 8, 8}},
        {"empty path has zero bounds", path({}, 4), {}},
        {"highlighter uses its own width", highlighter, {-10, -10, 60, 80}},
        {"marker is its circle", marker, {30, 40, 40, 40}},
        {"blur is its rectangle", blur, {10, 20, 30, 40}},
    };
    for (const Row &row : rows) {
        // For the arrow, x runs from 10 - 3 = 7 to 50 + 3 + 20 = 73, hence the width 66; the line
        // stops at 53, hence 46. The highlighter grows by its full width of 20, not by half of it:
        // 10 - 20 = -10 and 30 + 20 = 50 give 60.
        EXPECT_EQ(rounded(row.annotation.bounds()), row.expected) << row.name;
    }
}

TEST(AnnotationModel, HitTests)
{
    NumberedMarkerAnnotation marker;
    marker.center = {0, 0};
    marker.radius = 20;
    TextAnnotation text;
    text.text = QStringLiteral("Hello");
    text.position = {100, 100};
    text.fontSize = 24;
    // The size of the text depends on the font in use, so the text rows take their points from the
    // measured box.
    const QRectF textBox = text.bounds();
    BlurAnnotation blur;
    blur.rect = {0, 0, 10, 10};
    struct Row
    {
        const char *name;
        Annotation annotation;
        QPointF point;
        bool hit;
    } rows[] = {
        // w + 5 = 8 from the segment y = 0 between x = 0 and 100.
        {"line just below w + 5", line({0, 0}, {100, 0}, 3), {50, 7.999}, true},
        {"line at exactly w + 5", line({0, 0}, {100, 0}, 3), {50, 8}, false},
        {"arrow just below w + 5", arrow({0, 0}, {100, 0}, 3), {50, -7.999}, true},
        {"arrow at exactly w + 5", arrow({0, 0}, {100, 0}, 3), {50, -8}, false},
        {"arrow past its end measures to the end point", arrow({0, 0}, {100, 0}, 3), {107, 0},
            true},
        {"unfilled rectangle outside the edge", rectangle({0, 0, 100, 100}, 3, false), {-5, 50},
            true},
        {"unfilled rectangle inside the edge", rectangle({0, 0, 100, 100}, 3, false), {5, 50},
            true},
        {"unfilled rectangle in its middle", rectangle({0, 0, 100, 100}, 3, false), {50, 50},
            false},
        {"unfilled rectangle band is w + 3", rectangle({0, 0, 100, 100}, 3, false), {-6.01, 50},
            false},
        {"filled rectangle in its middle", rectangle({0, 0, 100, 100}, 3, true), {50, 50}, true},
        {"path of one point never hits", path({{20, 20}}, 4), {20, 20}, false},
        {"path hits near a segment", path({{0, 0}, {10, 0}, {10, 10}}, 2), {12, 5}, true},
        {"marker on its rim", marker, {20, 0}, true},
        {"marker just outside", marker, {20.01, 0}, false},
        {"text inside its box", text, textBox.center(), true},
        {"text at its maximum edge", text, {textBox.right(), textBox.center().y()}, false},
        {"blur minimum edge inside", blur, {0, 0}, true},
        {"blur maximum edge outside", blur, {10, 5}, false},
    };
    for (const Row &row : rows) {
        // Each limit is tested from both sides. An unfilled rectangle of width 3 answers within 3
        // + 3 = 6 of its edge, so x = -5 hits and x = -6.01 misses. The path point (12, 5) is 2
        // away from the segment at x = 10. The marker includes its rim, while text and blur boxes
        // exclude their maximum edges.
        EXPECT_EQ(row.annotation.contains(row.point), row.hit) << row.name;
    }
}

TEST(AnnotationModel, MovesAndResizes)
{
    Annotation marker = [] {
        NumberedMarkerAnnotation m;
        m.center = {5, 5};
        return m;
    }();
    marker.resize({0, 0, 40, 100});
    EXPECT_EQ(marker.as<NumberedMarkerAnnotation>()->center, QPointF(20, 50));
    // The radius is half the shorter side of the new box, 40 / 2, so the circle fits although the
    // box is 100 high.
    EXPECT_EQ(marker.as<NumberedMarkerAnnotation>()->radius, 20);

    TextAnnotation text;
    text.text = QStringLiteral("Note");
    text.fontSize = 24;
    text.position = {10, 10};
    const qreal height = text.bounds().height();
    // A height of zero would make the doubling below meaningless, so the test stops here.
    ASSERT_GT(height, 0);
    // Only the height sets the scale: twice the height turns font size 24 into 48, and the width
    // of 3 has no effect.
    text.resize({70, 80, 3, height * 2});
    EXPECT_NEAR(text.fontSize, 48, 1e-9);
    EXPECT_EQ(text.position, QPointF(70, 80));
    EXPECT_NEAR(text.bounds().height(), height * 2, 0.01);

    // A path whose bounds have no width cannot be mapped and stays.
    DrawPathAnnotation flat = path({{5, 5}, {5, 25}}, 0);
    flat.resize({0, 0, 100, 100});
    EXPECT_EQ(flat.points, (std::vector<QPointF> {{5, 5}, {5, 25}}));

    Annotation a = arrow({10, 10}, {50, 30}, 3);
    const QRectF box = a.bounds();
    // The new box is compared with the old bounds, margins included. An equal size shifted by 100
    // must therefore move the points by 100 and not stretch them.
    a.resize(box.translated(100, 0));
    EXPECT_EQ(a.as<ArrowAnnotation>()->startPoint, QPointF(110, 10));
    a.move({-100, 5});
    // The end went from (50, 30) to (150, 30) by the resize, then by (-100, 5) to (50, 35).
    EXPECT_EQ(a.as<ArrowAnnotation>()->endPoint, QPointF(50, 35));

    Annotation r = rectangle({0, 0, 10, 10}, 2, false);
    r.resize({1, 2, 3, 4});
    // The given box becomes the rectangle itself and the stroke is added outside it: 1 - 2 = -1, 2
    // - 2 = 0, 3 + 4 = 7 and 4 + 4 = 8.
    EXPECT_EQ(r.bounds(), QRectF(-1, 0, 7, 8));
}

TEST(AnnotationModel, ToolsByRawValue)
{
    EXPECT_EQ(AnnotationTools::fromRawValue(QStringLiteral("pencil")), AnnotationTool::draw);
    EXPECT_EQ(AnnotationTools::fromRawValue(QStringLiteral("pen")), std::nullopt);
    EXPECT_EQ(AnnotationTools::fromRawValue(QStringLiteral("")), std::nullopt);
    // Every tool must survive the way to its raw value and back, which also means that no two
    // tools share one.
    for (AnnotationTool tool : AnnotationTools::allCases) {
        EXPECT_EQ(AnnotationTools::fromRawValue(AnnotationTools::rawValue(tool)), tool);
    }
    EXPECT_EQ(AnnotationTools::allCases.front(), AnnotationTool::hand);
    EXPECT_EQ(
        AnnotationTools::rawValue(AnnotationTool::numberedMarker), QStringLiteral("circle.fill"));
}
