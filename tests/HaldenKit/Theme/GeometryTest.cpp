/*
 * Checks the geometry of rounded paths and of drawn shadows. Paths are judged by their elements,
 * by points inside and outside, and by whether the curve ends lie on the corner circles. Shadows
 * are judged first by the margins they need and then by the alpha of single pixels in small test
 * images, where two renderings are often compared with each other.
 */
#include "HaldenKit/Theme/RoundedCorner.h"
#include "HaldenKit/Theme/ShadowPainter.h"
#include "HaldenKit/Theme/Theme.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace {

double distance(QPointF a, QPointF b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

// Every curve segment of path that ends within the corner box around centre must run on the
// circle of radius r around centre.
int curvePointsOn(const QPainterPath &path, QPointF centre, double r)
{
    int count = 0;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        // The reach of 1.5 radii keeps the other corners out: with radius 8 it is 12, while the
        // circle of the nearest other corner starts 16 away.
        if (e.type == QPainterPath::CurveToDataElement && distance(e, centre) <= r * 1.5) {
            // Qt stores a cubic as one CurveTo element and two data elements. The first data
            // element is a control point off the circle; only the last one, with no data element
            // after it, is the end point.
            const bool endPoint = i + 1 >= path.elementCount()
                || path.elementAt(i + 1).type != QPainterPath::CurveToDataElement;
            if (endPoint) {
                EXPECT_NEAR(distance(e, centre), r, 1e-6);
                ++count;
            }
        }
    }
    return count;
}

} // namespace

TEST(RoundedCorner, PathOfAllCorners)
{
    const QPainterPath path = RoundedCorner {8, RectCorner::allCorners}.path(QRectF(0, 0, 100, 40));
    EXPECT_EQ(path.elementAt(0).type, QPainterPath::MoveToElement);
    // The path starts on the top edge, one radius to the right of the corner.
    EXPECT_EQ(QPointF(path.elementAt(0)), QPointF(8, 0));
    // Exactly one curve must end at each corner; a count of 0 would mean that it was left square.
    EXPECT_EQ(curvePointsOn(path, {92, 8}, 8), 1);
    EXPECT_EQ(curvePointsOn(path, {92, 32}, 8), 1);
    EXPECT_EQ(curvePointsOn(path, {8, 32}, 8), 1);
    EXPECT_EQ(curvePointsOn(path, {8, 8}, 8), 1);
    EXPECT_TRUE(path.contains(QPointF(50, 20)));
    // This point is about 10.6 from the corner's centre at (8, 8), so it lies outside the radius
    // of 8; (8, 1) below is 7 away and inside.
    EXPECT_FALSE(path.contains(QPointF(0.5, 0.5))) << "corners are cut";
    EXPECT_TRUE(path.contains(QPointF(8, 1)));
    EXPECT_NEAR(path.boundingRect().width(), 100, 1e-6);
}

TEST(RoundedCorner, ChosenCornersOnly)
{
    const QRectF rect(0, 0, 100, 40);
    const QPainterPath top
        = RoundedCorner {8, {RectCorner::topLeft, RectCorner::topRight}}.path(rect);
    EXPECT_FALSE(top.contains(QPointF(0.5, 0.5)));
    EXPECT_TRUE(top.contains(QPointF(0.5, 39.5))) << "bottom corners stay square";
    EXPECT_TRUE(top.contains(QPointF(99.5, 39.5)));

    const QPainterPath plain = RoundedCorner {8, RectCorner()}.path(rect);
    EXPECT_EQ(QPointF(plain.elementAt(0)), QPointF(0, 0));
    EXPECT_EQ(plain.elementCount(), 5); // move and four lines back to the start
    EXPECT_TRUE(plain.contains(QPointF(0.5, 0.5)));

    // The radius is never clamped: the straight top edge runs backwards.
    const QPainterPath big = RoundedCorner {60, RectCorner::allCorners}.path(rect);
    // With radius 60 on a width of 100 the top edge starts at 60 and ends at 100 - 60 = 40.
    EXPECT_EQ(QPointF(big.elementAt(0)), QPointF(60, 0));
    EXPECT_EQ(QPointF(big.elementAt(1)), QPointF(40, 0));

    // The corners are bits: the two top ones make 3 and all four make 15. Bits beyond those are
    // kept as given, as 0x30 shows.
    EXPECT_EQ(RectCorner(3), (RectCorner {RectCorner::topLeft, RectCorner::topRight}));
    EXPECT_EQ(RectCorner::allCorners.rawValue, 15);
    EXPECT_EQ(RectCorner(0x30).rawValue, 0x30);
    EXPECT_TRUE(RectCorner::allCorners.contains(RectCorner::bottomLeft));
}

TEST(ShadowPainter, LayersNestAndReachBeyondTheShape)
{
    EXPECT_EQ(HUI::shadowMargins(ShadowToken::none()), QMargins());
    EXPECT_FALSE(ShadowToken::none().hasVisibleShadow());
    const ShadowToken token
        = ShadowToken::layer({Color::fromHex(u"#000000").opacity(0.5), 0, 4, 8});
    EXPECT_EQ(token.totalBlur(), 8);
    // Radius 4: three radii of reach, shifted down by the offset.
    EXPECT_EQ(HUI::shadowMargins(token), QMargins(12, 8, 12, 16));
    // The total is the plain sum over the layers: 1 + 3 + 6 = 10.
    EXPECT_EQ(
        (ShadowToken {{{Color(), 0, 0, 1}, {Color(), 0, 0, 3}, {Color(), 0, 0, 6}}}).totalBlur(),
        10);

    // Puts a 40 pixel square in the middle of a transparent image, with 40 pixels free on each
    // side, more than the shadows here reach.
    auto render = [](const ShadowToken &token) {
        QImage image(120, 120, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        QPainterPath shape;
        shape.addRect(40, 40, 40, 40);
        HUI::primerShadow(painter, shape, token);
        return image;
    };
    const QImage none = render(ShadowToken::none());
    EXPECT_EQ(qAlpha(none.pixel(60, 90)), 0);

    const QImage one = render(token);
    EXPECT_GT(qAlpha(one.pixel(60, 84)), 20) << "below the shape, offset down";
    // The two pixels lie about equally far below and above the square, so a difference between
    // them comes from the offset.
    EXPECT_GT(qAlpha(one.pixel(60, 84)), qAlpha(one.pixel(60, 36))) << "offset moves it down";
    EXPECT_EQ(qAlpha(one.pixel(5, 5)), 0);

    // Spread and inset are not drawn.
    ShadowToken spread = token;
    spread.layers[0].spread = 2;
    spread.layers[0].inset = true;
    // Compares whole images, so a single pixel changed by spread or inset would fail.
    EXPECT_EQ(render(spread), one);

    // A second layer also shadows the first layer's shadow: darker than either alone.
    const ShadowLayer second {Color::fromHex(u"#000000").opacity(0.5), 0, 8, 8};
    const QImage nested = render(ShadowToken {{token.layers[0], second}});
    const QImage alone = render(ShadowToken::layer(second));
    // Row 88 is 8 pixels below the square, within reach of both layers, so their effects can add
    // up there.
    EXPECT_GT(qAlpha(nested.pixel(60, 88)), qAlpha(alone.pixel(60, 88)));
    EXPECT_GT(qAlpha(nested.pixel(60, 88)), qAlpha(one.pixel(60, 88)));
}

TEST(ShadowPainter, ImageKeepsContentOnTop)
{
    QImage content(20, 10, QImage::Format_ARGB32_Premultiplied);
    content.fill(Qt::red);
    const ShadowToken &medium = Theme::light().shadow.floating.medium;
    const QImage shadowed = HUI::primerShadow(content, medium);
    const QMargins m = HUI::shadowMargins(medium);
    // The image grows by the margins, and the content sits at (left, top) in it, which the next
    // pixel check relies on.
    EXPECT_EQ(shadowed.size(), QSize(20 + m.left() + m.right(), 10 + m.top() + m.bottom()));
    EXPECT_EQ(shadowed.pixel(m.left() + 5, m.top() + 5), QColor(Qt::red).rgba());
    // Looks 20 pixels below the lower edge of the content, where just the shadow can have left
    // colour.
    EXPECT_GT(qAlpha(shadowed.pixel(m.left() + 10, m.top() + 10 + 20)), 0);
    EXPECT_EQ(HUI::primerShadow(content, ShadowToken::none()), content);
}
