#pragma once

#include "HaldenKit/Theme/Color.h"

#include <vector>

// One layer of a shadow, in the manner of a style-sheet box shadow. Lengths in points.
// spread and inset are carried for completeness; the shadow painter draws neither.
struct ShadowLayer
{
    Color color;
    double offsetX = 0;
    double offsetY = 0;
    double blur = 0;
    double spread = 0;
    bool inset = false;
};

// A shadow as an ordered stack of layers; the first layer is drawn closest to the content and
// every later layer also shadows the ones before it. No layers means no shadow.
struct ShadowToken
{
    std::vector<ShadowLayer> layers;

    // A token of exactly that one layer.
    static ShadowToken layer(const ShadowLayer &layer) { return ShadowToken {{layer}}; }
    // The token without layers.
    static const ShadowToken &none();

    // True when there is at least one layer, whatever its colour.
    bool hasVisibleShadow() const { return !layers.empty(); }
    // Sum of the layers' blur lengths.
    double totalBlur() const;
};
