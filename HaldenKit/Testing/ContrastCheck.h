#pragma once

#include "HaldenKit/Theme/Theme.h"

#include <QString>
#include <QStringList>

#include <vector>

// A resting text or icon colour on the background a component draws it on, by token path
// (ThemeLeaves). The background sits on surface, and surface on bgColor.default, so translucent
// and clear backgrounds are judged by what they show.
struct ContrastPair
{
    const char *foreground;
    const char *background;
    const char *surface;
    double minimum;
    const char *usedBy;
};

// The WCAG 2 contrast check of every text and icon pair the components draw at rest, under a
// theme, against a baseline of the palettes' known shortfalls (ContrastBaseline.tsv).
class ContrastCheck
{
public:
    // Text under 24 px (18.66 px bold); icons and large text need largeMinimum.
    static constexpr double textMinimum = 4.5;
    static constexpr double largeMinimum = 3.0;

    static const std::vector<ContrastPair> &pairs();

    // (L1 + 0.05) / (L2 + 0.05) of foreground over background over surface over page.
    static double ratio(
        const Color &foreground, const Color &background, const Color &surface, const Color &page);

    struct Finding
    {
        QString theme;
        ContrastPair pair;
        double ratio; // NaN when a path names no token
        bool passes() const { return ratio >= pair.minimum; }
    };
    static std::vector<Finding> measure(const Theme &theme);

    struct BaselineRow
    {
        QString theme;
        QString foreground;
        QString background;
        double ratio;
    };
    // Tab-separated theme, foreground, background, ratio; "#" starts a comment line.
    static std::vector<BaselineRow> parseBaseline(const QString &text);
    // The baseline shipped with the library.
    static std::vector<BaselineRow> baseline();

    struct Verdict
    {
        QStringList failures; // "❌ FAIL contrast …"
        QStringList known; // shortfalls the baseline holds at their recorded ratio
        bool passed() const { return failures.isEmpty(); }
    };
    // Judges findings against the baseline rows of the themes the findings cover: a shortfall
    // not in the baseline fails, and so does a baseline row whose ratio moved by more than 0.01,
    // that now passes, or that names a pair no longer measured.
    static Verdict judge(
        const std::vector<Finding> &findings, const std::vector<BaselineRow> &baseline);

    // "dark-tavrin: fgColor.accent on bgColor.default = 2.70:1 (needs 4.5:1)".
    static QString describe(const Finding &finding);
};
