/*
 * Keeps the type scale in function-local statics built on first use. named() falls back to the
 * first entry of all(), so the registry must not be empty.
 */
#include "HaldenKit/Theme/TypographyTokens.h"

const TypographyTokens &TypographyTokens::normal()
{
    static const TypographyTokens table(TypographySizes::normal());
    return table;
}

const std::vector<std::pair<QString, TypographyTokens>> &TypographyTokens::all()
{
    // The entry holds a copy of normal(), not a reference.
    static const std::vector<std::pair<QString, TypographyTokens>> registry {
        {QStringLiteral("normal"), normal()}};
    return registry;
}

const TypographyTokens &TypographyTokens::named(QStringView name)
{
    for (const auto &entry : all()) {
        if (entry.first == name) {
            return entry.second;
        }
    }
    return all().front().second;
}
