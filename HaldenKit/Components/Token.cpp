/*
 * Holds the value logic behind a token input: its measurements per size, and adding, splitting and
 * removing tokens in plain lists. Typed text goes through splitTypedTokens, which hands the
 * finished pieces to addTypedToken, and that rejects blanks and duplicates through
 * containsTokenId. Adding changes the caller's list in place, while splitting and removing return
 * new lists.
 */
#include "HaldenKit/Components/Token.h"

#include "HaldenKit/Components/FilteredActionListItem.h"
#include "HaldenKit/Components/Text.h"

#include <algorithm>

namespace HUI {

QFont TokenInputMetrics::font() const
{
    return uiFont(typography.size, typography.weight, typography.design);
}

// The values are positional and must follow the field order of TokenInputMetrics. Medium leaves
// the switch and takes the final return.
TokenInputMetrics tokenInputMetrics(const Theme &theme, TokenSize size)
{
    const auto &spacing = theme.spacing();
    const auto &control = theme.size().control;
    const auto &type = theme.typography();
    switch (size) {
    case TokenSize::small:
        return {spacing.small, spacing.xxsmall, type.bodySmall(), control.xsmall.size,
            spacing.xxsmall, spacing.xxsmall, spacing.small, spacing.xxsmall};
    case TokenSize::medium:
        break;
    case TokenSize::large:
        return {spacing.medium, spacing.xsmall, type.bodyMedium(), control.medium.size,
            spacing.xsmall, spacing.xxsmall, spacing.medium, spacing.xxsmall};
    case TokenSize::xlarge:
        return {spacing.medium, spacing.small, type.bodyMedium(), control.large.size, spacing.small,
            spacing.xsmall, spacing.large, spacing.xxsmall};
    }
    return {spacing.small, spacing.xxsmall, type.bodySmall(), control.small.size, spacing.xsmall,
        spacing.xxsmall, spacing.medium, spacing.xxsmall};
}

bool containsTokenId(const QList<Token> &tokens, const QString &id)
{
    const QString wanted = id.normalized(QString::NormalizationForm_C);
    for (const Token &token : tokens) {
        if (token.id.normalized(QString::NormalizationForm_C) == wanted) {
            return true;
        }
    }
    return false;
}

// Trimming comes before the duplicate check, so " a " is refused when "a" is present.
bool addTypedToken(QList<Token> &tokens, const QString &typed)
{
    const QString text = trimSpacesAndTabs(typed);
    if (text.isEmpty() || containsTokenId(tokens, text)) {
        return false;
    }
    tokens.append(Token(text));
    return true;
}

// With separators "," and ";", the text "a,b;c" gives tokens a and b and leaves "c", while "a;b,c"
// gives the token "a;b". Blank and repeated pieces are dropped. Text without a separator comes
// back untrimmed.
TokenSplit splitTypedTokens(
    const QList<Token> &tokens, const QString &text, const QStringList &separators)
{
    TokenSplit split {tokens, text};
    for (;;) {
        // An empty separator is skipped because contains() finds it in every string and the loop
        // would not end.
        const auto separator = std::find_if(separators.begin(), separators.end(),
            [&](const QString &s) { return !s.isEmpty() && split.remaining.contains(s); });
        if (separator == separators.end()) {
            return split;
        }
        const QStringList pieces = split.remaining.split(*separator);
        for (qsizetype i = 0; i + 1 < pieces.size(); ++i) {
            addTypedToken(split.tokens, pieces[i]);
        }
        split.remaining = trimSpacesAndTabs(pieces.last());
    }
}

// Keeps the order of the rest; an unknown id gives back an equal list.
QList<Token> withoutToken(const QList<Token> &tokens, const QString &id)
{
    const QString gone = id.normalized(QString::NormalizationForm_C);
    QList<Token> kept;
    for (const Token &token : tokens) {
        if (token.id.normalized(QString::NormalizationForm_C) != gone) {
            kept.append(token);
        }
    }
    return kept;
}

} // namespace HUI
