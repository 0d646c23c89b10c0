#pragma once

#include "HaldenKit/Theme/Color.h"
#include "HaldenKit/Theme/EasingToken.h"
#include "HaldenKit/Theme/Generated/PrimerColorTokens.h"
#include "HaldenKit/Theme/Generated/PrimerComponentTokens.h"
#include "HaldenKit/Theme/Generated/PrimerMotionTokens.h"
#include "HaldenKit/Theme/Generated/PrimerShadowTokens.h"
#include "HaldenKit/Theme/Generated/PrimerSizeTokens.h"
#include "HaldenKit/Theme/ShadowToken.h"
#include "HaldenKit/Theme/TypographyTokens.h"

#include <QHash>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

enum class ColorScheme { light, dark };

// A complete design: functional colours, shadows, motion and per-component colours.
//
// A value: copies are independent, and the built-in themes are never changed. Two themes are
// the same theme exactly when their names are equal; tokens take no part in a comparison.
// Widgets get the theme in effect with HUI::themeFor(widget) (ThemeEnvironment.h):
//
//     const Theme &theme = HUI::themeFor(this);
//     painter.fillRect(rect(), theme.bgColor.default_);
//     painter.setPen(theme.fgColor.muted);
//     painter.setFont(theme.typography().bodySmall().font());
//     const double radius = theme.size().borderRadius.medium;
class Theme
{
public:
    Theme(QString name, QString displayName, bool isDark, FgColorTokens fgColor,
        BgColorTokens bgColor, BorderColorTokens borderColor, ControlColorTokens control,
        ControlTrackColorTokens controlTrack, ControlKnobColorTokens controlKnob,
        SelectionColorTokens selection, ShadowTokens shadow, MotionTokens motion,
        ComponentTokens components);

    QString name; // the identity: "light", "dark.dimmed", "dark-tavrin" …
    QString displayName; // shown to the user: "Light", "Dark Dimmed" …
    bool isDark;
    FgColorTokens fgColor;
    BgColorTokens bgColor;
    BorderColorTokens borderColor;
    ControlColorTokens control;
    ControlTrackColorTokens controlTrack;
    ControlKnobColorTokens controlKnob;
    SelectionColorTokens selection;
    ShadowTokens shadow;
    MotionTokens motion;
    ComponentTokens components;

    const QString &id() const { return name; }
    ColorScheme colorScheme() const { return isDark ? ColorScheme::dark : ColorScheme::light; }

    // The size, spacing and typography tables of the stored size variant (see SizeVariant.h),
    // the same for every theme; read anew on every call.
    const SizeTokens &size() const;
    const SpacingTokens &spacing() const;
    const TypographyTokens &typography() const;

    // The nine built-in themes, each built once on first use.
    static const Theme &lightTavrin();
    static const Theme &lightHighContrast();
    static const Theme &light();
    static const Theme &darkLight();
    static const Theme &darkTavrin();
    static const Theme &darkMintgrove();
    static const Theme &darkDimmed();
    static const Theme &darkHighContrast();
    static const Theme &dark();

    // The light theme; what a widget sees when nothing set a theme above it.
    static const Theme &default_();
    // The nine themes from "light-tavrin" to "dark"; the first use builds all of them.
    static const std::vector<Theme> &all();
    // The first theme of all() with exactly that name, else none.
    static std::optional<Theme> named(const QString &name);
    // The same without a copy; nullptr when no theme has that name.
    static const Theme *find(const QString &name);
    // all() split on the name prefix "dark" (not on isDark).
    static const std::vector<Theme> &lightThemes();
    static const std::vector<Theme> &darkThemes();

    bool operator==(const Theme &other) const { return name == other.name; }
    bool operator!=(const Theme &other) const { return name != other.name; }
};

inline size_t qHash(const Theme &theme, size_t seed = 0)
{
    return qHash(theme.name, seed);
}

template<>
struct std::hash<Theme>
{
    size_t operator()(const Theme &theme) const noexcept { return qHash(theme.name); }
};
