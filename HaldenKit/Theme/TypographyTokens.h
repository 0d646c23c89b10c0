#pragma once

#include "HaldenKit/Theme/Generated/PrimerSizeTokens.h"
#include "HaldenKit/Theme/TypographyToken.h"

#include <QString>
#include <QStringView>

#include <utility>
#include <vector>

// The type scale: ten sizes, one per role. Each role builds its TypographyToken from its size
// and the role's fixed weight and design: display medium, the three titles semibold,
// codeBlock monospaced, the rest regular.
//
//     painter.setFont(theme.typography().bodyMedium().font());
class TypographyTokens
{
public:
    explicit TypographyTokens(const TypographySizes &sizes) : storage(sizes) { }

    TypographyToken display() const { return {storage.display, FontWeight::medium}; }
    TypographyToken titleLarge() const { return {storage.titleLarge, FontWeight::semibold}; }
    TypographyToken titleMedium() const { return {storage.titleMedium, FontWeight::semibold}; }
    TypographyToken titleSmall() const { return {storage.titleSmall, FontWeight::semibold}; }
    TypographyToken subtitle() const { return {storage.subtitle}; }
    TypographyToken bodyLarge() const { return {storage.bodyLarge}; }
    TypographyToken bodyMedium() const { return {storage.bodyMedium}; }
    TypographyToken bodySmall() const { return {storage.bodySmall}; }
    TypographyToken caption() const { return {storage.caption}; }
    TypographyToken codeBlock() const
    {
        return {storage.codeBlock, FontWeight::regular, FontDesign::monospaced};
    }

    const TypographySizes &sizes() const { return storage; }

    // The one table, registered as "normal".
    static const TypographyTokens &normal();
    static const std::vector<std::pair<QString, TypographyTokens>> &all();
    // The table registered under name (exact), else the first one.
    static const TypographyTokens &named(QStringView name);

private:
    TypographySizes storage;
};
