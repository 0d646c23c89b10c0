#pragma once

#include "app/omnibar/OmnibarResult.h"

#include <QLocale>
#include <QString>

#include <optional>

// The omnibar's calculator row: arithmetic over decimal numbers with + - * / % (the
// floating-point remainder, sign of the dividend), unary minus and parentheses; "×" and "÷" are
// read as "*" and "/".
class OmnibarCalculator
{
public:
    enum class Outcome { value, invalidExpression, divideByZero, invalidOperation };
    struct Evaluation
    {
        Outcome outcome;
        double value = 0;
    };

    // None when the query is not an expression; else the value row or one of the error rows.
    static std::optional<OmnibarResult> calculate(
        const QString &query, const QLocale &locale = QLocale());
    // Puts the text on the clipboard (replacing its contents), then posts "hideOmnibar".
    static void copyCalculatorResult(const QString &text);

    // Evaluates an expression that passed the gate (after the sign replacements).
    static Evaluation evaluate(const QString &expression);
    // Decimal with the locale's separators and grouping, at most 10 fraction digits, trailing
    // zeros dropped.
    static QString formatValue(double value, const QLocale &locale);
};
