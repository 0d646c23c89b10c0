#include "HaldenKit/Components/OverlayPlacement.h"

#include <gtest/gtest.h>

using namespace HUI;

namespace {

struct PlacementCase
{
    const char *name;
    PlacementRequest request;
    QRectF frame;
    AnchoredOverlaySide side;
};

PlacementRequest anchoredAt(QRectF anchor, QSizeF panel, AnchoredOverlaySide side,
    AnchoredOverlayAlign align = AnchoredOverlayAlign::start, QRectF bounds = {0, 0, 700, 500})
{
    PlacementRequest r;
    r.container = {700, 500};
    r.bounds = bounds;
    r.panel = panel;
    r.anchor = anchor;
    r.side = side;
    r.align = align;
    return r;
}

PlacementRequest positioned(OverlayPosition position, QSizeF panel)
{
    PlacementRequest r;
    r.container = {700, 500};
    r.bounds = {0, 0, 700, 500};
    r.panel = panel;
    r.position = position;
    return r;
}

using S = AnchoredOverlaySide;
using A = AnchoredOverlayAlign;

const QRectF trigger(100, 100, 80, 32);

PlacementRequest withOffset(PlacementRequest r, double offset, double shift = 0)
{
    r.anchorOffset = offset;
    r.alignmentOffset = shift;
    return r;
}

const PlacementCase cases[] = {
    {"below the trigger, left edges lined up", anchoredAt(trigger, {200, 150}, S::outsideBottom),
        {100, 136, 200, 150}, S::outsideBottom},
    {"explicit offset 0 stays 0", withOffset(anchoredAt(trigger, {200, 150}, S::outsideBottom), 0),
        {100, 132, 200, 150}, S::outsideBottom},
    {"centre alignment with a shift centres on the trigger's middle plus the shift",
        withOffset(anchoredAt(trigger, {200, 150}, S::outsideBottom, A::center), 4, 10),
        {50, 136, 200, 150}, S::outsideBottom},
    {"end alignment past the left edge is clamped",
        anchoredAt(trigger, {200, 150}, S::outsideBottom, A::end), {0, 136, 200, 150},
        S::outsideBottom},
    {"near the right edge it is clamped inside",
        anchoredAt({600, 100, 80, 32}, {200, 150}, S::outsideBottom), {500, 136, 200, 150},
        S::outsideBottom},
    {"near the bottom it flips above", anchoredAt({100, 400, 80, 32}, {200, 150}, S::outsideBottom),
        {100, 246, 200, 150}, S::outsideTop},
    {"above without room flips below", anchoredAt({100, 40, 80, 32}, {200, 150}, S::outsideTop),
        {100, 76, 200, 150}, S::outsideBottom},
    {"above with room stays above", anchoredAt({100, 300, 80, 32}, {200, 150}, S::outsideTop),
        {100, 146, 200, 150}, S::outsideTop},
    {"a panel taller than both sides goes to the roomier one and is capped",
        anchoredAt({100, 200, 80, 32}, {200, 400}, S::outsideBottom, A::start, {0, 0, 700, 300}),
        {100, 0, 200, 196}, S::outsideTop},
    {"forty options below a trigger high in the window are capped to scroll",
        anchoredAt({100, 50, 80, 32}, {200, 1280}, S::outsideBottom), {100, 86, 200, 414},
        S::outsideBottom},
    {"the bounds' bottom (a panel strut) counts as the edge",
        anchoredAt({100, 400, 80, 32}, {200, 100}, S::outsideBottom, A::start, {0, 0, 700, 460}),
        {100, 296, 200, 100}, S::outsideTop},
    {"right of the trigger", anchoredAt(trigger, {200, 100}, S::outsideRight), {184, 100, 200, 100},
        S::outsideRight},
    {"left without room flips right", anchoredAt({20, 100, 80, 32}, {200, 100}, S::outsideLeft),
        {104, 100, 200, 100}, S::outsideRight},
    {"left with room", anchoredAt({400, 100, 80, 32}, {200, 100}, S::outsideLeft),
        {196, 100, 200, 100}, S::outsideLeft},
    {"inside the top edge", anchoredAt({100, 100, 300, 200}, {100, 50}, S::insideTop),
        {100, 104, 100, 50}, S::insideTop},
    {"inside the bottom edge", anchoredAt({100, 100, 300, 200}, {100, 50}, S::insideBottom),
        {100, 246, 100, 50}, S::insideBottom},
    {"inside the right edge", anchoredAt({100, 100, 300, 200}, {100, 50}, S::insideRight),
        {296, 100, 100, 50}, S::insideRight},
    {"no position: centred in the container", positioned({}, {200, 100}), {250, 200, 200, 100},
        S::outsideBottom},
    {"left and top place the top-left corner", positioned({.top = 30, .left = 40}, {200, 100}),
        {40, 30, 200, 100}, S::outsideBottom},
    {"right and bottom are measured from the container's edges",
        positioned({.right = 10, .bottom = 20}, {200, 100}), {490, 380, 200, 100},
        S::outsideBottom},
    {"left alone centres vertically", positioned({.left = 100}, {200, 100}), {100, 200, 200, 100},
        S::outsideBottom},
    {"a panel larger than the window is clamped and capped", positioned({}, {900, 800}),
        {0, 0, 700, 500}, S::outsideBottom},
};

} // namespace

TEST(OverlayPlacement, FlipsClampsAndCapsInsideTheBounds)
{
    for (const PlacementCase &c : cases) {
        const Placement placed = placeOverlay(c.request);
        EXPECT_EQ(placed.frame, c.frame) << c.name;
        EXPECT_EQ(placed.side, c.side) << c.name;
    }
}

TEST(OverlayPlacement, AnchoredPositionsNameTheEdgesTheyPin)
{
    const QSizeF panel(200, 100);
    const QSizeF container(700, 500);
    const OverlayPosition above
        = anchoredPosition(trigger, panel, container, S::outsideTop, A::start, 4, 0);
    EXPECT_EQ(above, (OverlayPosition {.left = 100, .bottom = 500 - 100 + 4}));
    const OverlayPosition left
        = anchoredPosition(trigger, panel, container, S::outsideLeft, A::center, 4, 0);
    EXPECT_EQ(left, (OverlayPosition {.top = 116 - 50, .right = 700 - 100 + 4}));
}
