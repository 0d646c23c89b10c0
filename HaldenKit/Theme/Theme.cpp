#include "HaldenKit/Theme/Theme.h"

#include "HaldenKit/Theme/SizeVariant.h"

namespace {

bool hasDarkPrefix(const QString &name)
{
    return name.startsWith(QLatin1String("dark"));
}

std::vector<Theme> filtered(bool dark)
{
    std::vector<Theme> out;
    for (const Theme &theme : Theme::all()) {
        if (hasDarkPrefix(theme.name) == dark) {
            out.push_back(theme);
        }
    }
    return out;
}

} // namespace

Theme::Theme(QString name, QString displayName, bool isDark, FgColorTokens fgColor,
    BgColorTokens bgColor, BorderColorTokens borderColor, ControlColorTokens control,
    ControlTrackColorTokens controlTrack, ControlKnobColorTokens controlKnob,
    SelectionColorTokens selection, ShadowTokens shadow, MotionTokens motion,
    ComponentTokens components)
    : name(std::move(name))
    , displayName(std::move(displayName))
    , isDark(isDark)
    , fgColor(std::move(fgColor))
    , bgColor(std::move(bgColor))
    , borderColor(std::move(borderColor))
    , control(std::move(control))
    , controlTrack(std::move(controlTrack))
    , controlKnob(std::move(controlKnob))
    , selection(std::move(selection))
    , shadow(std::move(shadow))
    , motion(std::move(motion))
    , components(std::move(components))
{
}

const SizeTokens &Theme::size() const
{
    return SizeTokens::named(HUI::sizeVariant());
}

const SpacingTokens &Theme::spacing() const
{
    return SpacingTokens::named(HUI::sizeVariant());
}

const TypographyTokens &Theme::typography() const
{
    return TypographyTokens::named(HUI::sizeVariant());
}

const Theme &Theme::default_()
{
    static const Theme theme = light();
    return theme;
}

const Theme *Theme::find(const QString &name)
{
    for (const Theme &theme : all()) {
        if (theme.name == name) {
            return &theme;
        }
    }
    return nullptr;
}

std::optional<Theme> Theme::named(const QString &name)
{
    if (const Theme *theme = find(name)) {
        return *theme;
    }
    return std::nullopt;
}

const std::vector<Theme> &Theme::lightThemes()
{
    static const std::vector<Theme> themes = filtered(false);
    return themes;
}

const std::vector<Theme> &Theme::darkThemes()
{
    static const std::vector<Theme> themes = filtered(true);
    return themes;
}
