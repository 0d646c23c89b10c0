#pragma once

#include "HaldenKit/Theme/Theme.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace HUI {

// One value of a token input. Tokens the input makes itself use their text as id.
struct Token
{
    QString id;
    QString text;

    Token() = default;
    Token(QString id, QString text) : id(std::move(id)), text(std::move(text)) { }
    explicit Token(const QString &text) : id(text), text(text) { }
    bool operator==(const Token &other) const = default;
};

enum class TokenSize { small, medium, large, xlarge };

// Paddings, fonts and chip geometry of one token input size.
struct TokenInputMetrics
{
    double horizontalPadding;
    double verticalPadding;
    TypographyToken typography; // the field, the chips' text and their cross
    double tokenHeight;
    double tokenHorizontalPadding;
    double tokenInnerSpacing;
    double removeButtonSize;
    double tokenSpacing;
    QFont font() const;
};

TokenInputMetrics tokenInputMetrics(const Theme &theme, TokenSize size);

// Ids are compared in composed form, so a decomposed "é" typed again is the same token.
bool containsTokenId(const QList<Token> &tokens, const QString &id);

// Appends the typed text as a token unless it is blank after trimming spaces and tabs or its id
// is there already. Returns whether tokens changed.
bool addTypedToken(QList<Token> &tokens, const QString &typed);

struct TokenSplit
{
    QList<Token> tokens;
    QString remaining; // what stays in the field
};

// Splits typed or pasted text into tokens: the first separator listed that occurs splits the
// text, every piece but the last becomes a token, and the last piece is split again the same
// way until no separator occurs. A separator found only inside an earlier piece stays there.
TokenSplit splitTypedTokens(
    const QList<Token> &tokens, const QString &text, const QStringList &separators);

// Every token with id (however it is composed) removed.
QList<Token> withoutToken(const QList<Token> &tokens, const QString &id);

} // namespace HUI
