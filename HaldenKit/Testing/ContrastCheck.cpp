/*
 * Works out the contrast of each listed colour pair under a theme and sorts the shortfalls into
 * known and failing ones. measure turns the table from pairs into findings by way of ratio, and
 * judge holds these against rows that baseline reads through parseBaseline. A ratio that cannot be
 * worked out is carried as NaN: it reaches no minimum and equals no recorded value, so such a
 * finding ends as a failure instead of dropping out.
 */
#include "HaldenKit/Testing/ContrastCheck.h"

#include "HaldenKit/Components/StatusStyle.h"
#include "HaldenKit/Theme/ThemeLeaves.h"

#include <QFile>
#include <QSet>

#include <cmath>
#include <limits>

// A static library's resources are linked only when something names them.
static void initBaselineResource()
{
    // The macro declares a function in the scope where it stands, so it must not be used inside a
    // namespace; this wrapper therefore stays outside the unnamed one below.
    Q_INIT_RESOURCE(ContrastBaseline);
}

namespace {

// Each row of the table takes this minimum, so symbols are held to 4.5 as well, not to
// largeMinimum. In parseBaseline the parameter of the same name hides it.
constexpr double text = ContrastCheck::textMinimum;

QString ratioText(double ratio)
{
    return QString::number(ratio, 'f', 2);
}

// Brings a measured ratio to the two decimals that ratioText prints. It serves the comparison with
// the baseline only: passes() sees the full value, so 4.496 falls short of 4.5 although it prints
// as 4.50.
double rounded(double ratio)
{
    return std::round(ratio * 100) / 100;
}

// parseBaseline splits at tabs, so no cell contains one and joined keys cannot run into each
// other. The surface is not part of the key: two pairs that differ only there would share one
// entry in judge.
QString key(const QString &theme, const QString &foreground, const QString &background)
{
    return theme + QLatin1Char('\t') + foreground + QLatin1Char('\t') + background;
}

} // namespace

const std::vector<ContrastPair> &ContrastCheck::pairs()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The paths are string literals, which lets findings copy a pair without owning its
    // text. A new row needs a foreground and background combination not yet listed, and paths that
    // ThemeLeaves knows.
    static const std::vector<ContrastPair> table {
        // Button labels and their symbols, at rest.
        {"components.button.default.fgColor.rest", "components.button.default.bgColor.rest",
            "bgColor.default", text, "Button default, IconButton default"},
        {"components.button.primary.fgColor.rest", "components.button.primary.bgColor.rest",
            "bgColor.default", text, "Button primary, IconButton primary"},
        {"components.button.invisible.fgColor.rest", "components.button.invisible.bgColor.rest",
            "bgColor.default", text, "Button invisible, IconButton invisible"},
        {"components.button.danger.fgColor.rest", "components.button.danger.bgColor.rest",
            "bgColor.default", text, "Button danger, IconButton danger"},
        // Key-hint chips on the button that carries them.
        {"components.buttonKeybindingHint.default.fgColor.rest",
            "components.buttonKeybindingHint.default.bgColor.rest",
            "components.button.default.bgColor.rest", text, "KeybindingHint on a default Button"},
        {"components.buttonKeybindingHint.primary.fgColor.rest",
            "components.buttonKeybindingHint.primary.bgColor.rest",
            "components.button.primary.bgColor.rest", text, "KeybindingHint on a primary Button"},
        {"components.buttonKeybindingHint.invisible.fgColor.rest",
            "components.buttonKeybindingHint.invisible.bgColor.rest",
            "components.button.invisible.bgColor.rest", text,
            "KeybindingHint on an invisible Button"},
        {"components.buttonKeybindingHint.danger.fgColor.rest",
            "components.buttonKeybindingHint.danger.bgColor.rest",
            "components.button.danger.bgColor.rest", text, "KeybindingHint on a danger Button"},
        // Text variants on the three page backgrounds.
        {"fgColor.default", "bgColor.default", "bgColor.default", text,
            "Text, Label default and primary"},
        {"fgColor.default", "bgColor.muted", "bgColor.default", text, "Text"},
        {"fgColor.default", "bgColor.inset", "bgColor.default", text, "Text"},
        {"fgColor.muted", "bgColor.default", "bgColor.default", text,
            "Text muted, Label secondary"},
        {"fgColor.muted", "bgColor.muted", "bgColor.default", text, "Text muted"},
        {"fgColor.muted", "bgColor.inset", "bgColor.default", text, "Text muted"},
        {"fgColor.accent", "bgColor.default", "bgColor.default", text, "Text accent"},
        {"fgColor.accent", "bgColor.muted", "bgColor.default", text, "Text accent"},
        {"fgColor.accent", "bgColor.inset", "bgColor.default", text, "Text accent"},
        {"fgColor.success", "bgColor.default", "bgColor.default", text, "Text success"},
        {"fgColor.success", "bgColor.muted", "bgColor.default", text, "Text success"},
        {"fgColor.success", "bgColor.inset", "bgColor.default", text, "Text success"},
        {"fgColor.danger", "bgColor.default", "bgColor.default", text, "Text danger"},
        {"fgColor.danger", "bgColor.muted", "bgColor.default", text, "Text danger"},
        {"fgColor.danger", "bgColor.inset", "bgColor.default", text, "Text danger"},
        {"fgColor.attention", "bgColor.default", "bgColor.default", text, "Text warning"},
        {"fgColor.attention", "bgColor.muted", "bgColor.default", text, "Text warning"},
        {"fgColor.attention", "bgColor.inset", "bgColor.default", text, "Text warning"},
        // State labels (a clear role, done in every palette, is drawn as neutral).
        {"fgColor.onEmphasis", "bgColor.open.emphasis", "bgColor.default", text, "StateLabel open"},
        {"fgColor.onEmphasis", "bgColor.closed.emphasis", "bgColor.default", text,
            "StateLabel closed"},
        {"fgColor.onEmphasis", "bgColor.neutral.emphasis", "bgColor.default", text,
            "StateLabel not planned, unavailable, done"},
        {"fgColor.onEmphasis", "bgColor.draft.emphasis", "bgColor.default", text,
            "StateLabel draft"},
        {"fgColor.onEmphasis", "bgColor.attention.emphasis", "bgColor.default", text,
            "StateLabel queued"},
        // Counters.
        {"fgColor.onEmphasis", "components.counter.bgColor.emphasis", "bgColor.default", text,
            "CounterLabel primary"},
        {"fgColor.default", "components.counter.bgColor.muted", "bgColor.default", text,
            "CounterLabel secondary"},
        // Coloured labels.
        {"fgColor.accent", "bgColor.accent.muted", "bgColor.default", text, "Label accent"},
        {"fgColor.success", "bgColor.success.muted", "bgColor.default", text, "Label success"},
        {"fgColor.attention", "bgColor.attention.muted", "bgColor.default", text,
            "Label attention"},
        {"fgColor.severe", "bgColor.severe.muted", "bgColor.default", text, "Label severe"},
        {"fgColor.danger", "bgColor.danger.muted", "bgColor.default", text, "Label danger"},
    };
    return table;
}

double ContrastCheck::ratio(
    const Color &foreground, const Color &background, const Color &surface, const Color &page)
{
    // The layers are flattened from the bottom up, because each one needs an opaque ground to be
    // blended onto. White lies under the page in case the page is itself translucent. With a clear
    // background the fill is simply the ground, and the foreground is blended last, onto the fill
    // it is compared with. White on black gives (1 + 0.05) / (0 + 0.05) = 21.
    const Color opaquePage = Color::fromQColor(HUI::composite(page, Color::rgba(1, 1, 1)));
    const Color ground = Color::fromQColor(HUI::composite(surface, opaquePage));
    const QColor fill = HUI::composite(background, ground);
    const QColor ink = HUI::composite(foreground, Color::fromQColor(fill));
    return HUI::contrastRatio(ink, fill);
}

std::vector<ContrastCheck::Finding> ContrastCheck::measure(const Theme &theme)
{
    std::vector<Finding> findings;
    for (const ContrastPair &pair : pairs()) {
        const auto foreground = ThemeLeaves::color(theme, pair.foreground);
        const auto background = ThemeLeaves::color(theme, pair.background);
        const auto surface = ThemeLeaves::color(theme, pair.surface);
        // One unresolved path is enough for NaN. The finding is still added, so a misspelt path
        // shows up in describe as an unknown token.
        const double value = foreground && background && surface
            ? ratio(*foreground, *background, *surface, theme.bgColor.default_)
            : std::numeric_limits<double>::quiet_NaN();
        findings.push_back({theme.name, pair, value});
    }
    return findings;
}

std::vector<ContrastCheck::BaselineRow> ContrastCheck::parseBaseline(const QString &text)
{
    std::vector<BaselineRow> rows;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        // Trimming also removes the carriage return of a Windows line ending. It takes outer tabs
        // too, so a row with an empty first cell is left with three cells and counts as malformed.
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#'))) {
            continue;
        }
        const QStringList cells = trimmed.split(QLatin1Char('\t'));
        bool ok = false;
        const double value = cells.size() == 4 ? cells[3].toDouble(&ok) : 0;
        // A malformed row is kept with a ratio that matches nothing, so the judge reports it.
        rows.push_back({cells.value(0), cells.value(1), cells.value(2),
            ok ? value : std::numeric_limits<double>::quiet_NaN()});
    }
    return rows;
}

std::vector<ContrastCheck::BaselineRow> ContrastCheck::baseline()
{
    // Has to come before the open, since in a static build the path may not exist until the
    // resource is registered.
    initBaselineResource();
    QFile file(QStringLiteral(":/HaldenKit/ContrastBaseline.tsv"));
    if (!file.open(QIODevice::ReadOnly)) {
        // With no rows, judge has nothing to excuse a shortfall with, so each one is reported as a
        // failure.
        return {};
    }
    return parseBaseline(QString::fromUtf8(file.readAll()));
}

QString ContrastCheck::describe(const Finding &finding)
{
    // The ratio has two fixed decimals while the minimum is printed in its shortest form, 4.5 or
    // 3.
    return finding.theme + QStringLiteral(": ") + QLatin1String(finding.pair.foreground)
        + QStringLiteral(" on ") + QLatin1String(finding.pair.background) + QStringLiteral(" = ")
        + (std::isnan(finding.ratio) ? QStringLiteral("unknown token")
                                     : ratioText(finding.ratio) + QStringLiteral(":1"))
        + QStringLiteral(" (needs ") + QString::number(finding.pair.minimum)
        + QStringLiteral(":1)");
}

// Works in two passes. The first goes through the baseline rows and notes the keys that match a
// finding; the second fails the shortfalls whose key was not noted. A verdict on no findings
// passes, since every row is then skipped.
ContrastCheck::Verdict ContrastCheck::judge(
    const std::vector<Finding> &findings, const std::vector<BaselineRow> &baseline)
{
    Verdict verdict;
    QSet<QString> themes;
    // Points into findings, which stays unchanged for the whole call. If two findings share a key,
    // the later one replaces the earlier.
    QHash<QString, const Finding *> measured;
    for (const Finding &finding : findings) {
        themes.insert(finding.theme);
        measured.insert(key(finding.theme, QLatin1String(finding.pair.foreground),
                            QLatin1String(finding.pair.background)),
            &finding);
    }
    QSet<QString> known;
    for (const BaselineRow &row : baseline) {
        // Judging a single theme would otherwise report the rows of all other themes as pairs that
        // are not drawn.
        if (!themes.contains(row.theme)) {
            continue;
        }
        const QString rowKey = key(row.theme, row.foreground, row.background);
        const QString recorded = row.theme + QStringLiteral(": ") + row.foreground
            + QStringLiteral(" on ") + row.background + QStringLiteral(" recorded at ")
            + ratioText(row.ratio) + QStringLiteral(":1");
        // A missing key gives a null pointer, the default value of the hash's value type.
        const Finding *finding = measured.value(rowKey);
        if (!finding) {
            verdict.failures << QStringLiteral("❌ FAIL contrast baseline ") + recorded
                    + QStringLiteral(", a pair no component draws");
            continue;
        }
        // Noted before the row is judged, so that a ratio that moved is reported once here and not
        // again as a new shortfall below.
        known.insert(rowKey);
        if (finding->passes()) {
            verdict.failures << QStringLiteral("❌ FAIL contrast baseline ") + recorded
                    + QStringLiteral(" now passes: ") + describe(*finding);
        } else if (!(std::abs(rounded(finding->ratio) - row.ratio) <= 0.01 + 1e-9)) {
            // The test is a negated <= so that NaN on either side ends up here; a plain > would
            // let it through as known. Against a recorded 2.70, a measured 2.714 rounds to 2.71
            // and stays known, while 2.716 rounds to 2.72 and has moved. The 1e-9 absorbs the
            // binary error in a difference such as 2.71 - 2.70.
            verdict.failures << QStringLiteral("❌ FAIL contrast baseline ") + recorded
                    + QStringLiteral(" moved: ") + describe(*finding);
        } else {
            // Listed for information: passed() looks at failures alone.
            verdict.known << QStringLiteral("⚠️ KNOWN contrast ") + describe(*finding);
        }
    }
    // Runs over the vector, not the hash, so new shortfalls are listed in the order they were
    // measured.
    for (const Finding &finding : findings) {
        const QString findingKey = key(finding.theme, QLatin1String(finding.pair.foreground),
            QLatin1String(finding.pair.background));
        if (!finding.passes() && !known.contains(findingKey)) {
            verdict.failures << QStringLiteral("❌ FAIL contrast ") + describe(finding);
        }
    }
    return verdict;
}
