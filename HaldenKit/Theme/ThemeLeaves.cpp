/*
 * Finds one leaf by running the full forEach walk and keeping the value whose path matches
 * exactly; the walk does not stop at a match, so the last one would win.
 */
#include "HaldenKit/Theme/ThemeLeaves.h"

std::optional<Color> ThemeLeaves::color(const Theme &theme, std::string_view path)
{
    std::optional<Color> found;
    forEachColor(theme, [&](std::string_view leaf, const Color &color) {
        if (leaf == path) {
            found = color;
        }
    });
    return found;
}

std::optional<ShadowToken> ThemeLeaves::shadow(const Theme &theme, std::string_view path)
{
    std::optional<ShadowToken> found;
    forEachShadow(theme, [&](std::string_view leaf, const ShadowToken &token) {
        if (leaf == path) {
            found = token;
        }
    });
    return found;
}
