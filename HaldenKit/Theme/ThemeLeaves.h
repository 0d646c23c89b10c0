#pragma once

#include "HaldenKit/Theme/Theme.h"

#include <functional>
#include <string_view>

// Every colour and shadow leaf of a theme by its dotted path ("fgColor.default",
// "components.button.danger.bgColor.hover"); shadow layer colours as "TOKEN#N" (N from 1).
// For diagnostics and tests; components read the fields directly.
struct ThemeLeaves
{
    using ColorVisitor = std::function<void(std::string_view path, const Color &color)>;
    using ShadowVisitor = std::function<void(std::string_view path, const ShadowToken &token)>;

    static void forEachColor(const Theme &theme, const ColorVisitor &visit);
    static void forEachShadow(const Theme &theme, const ShadowVisitor &visit);

    // The leaf at path, or none.
    static std::optional<Color> color(const Theme &theme, std::string_view path);
    static std::optional<ShadowToken> shadow(const Theme &theme, std::string_view path);
};
