#include "app/omnibar/OmnibarCalculator.h"

#include "app/omnibar/OmnibarNotifications.h"
#include "app/services/SessionClipboard.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Text.h"

#include <QClipboard>
#include <QGuiApplication>

#include <muParser.h>

#include <cmath>

namespace {
const QString operatorSet = QStringLiteral("+-*/()^%");
const QString allowedSet = QStringLiteral("0123456789+-*/()^%.\u00D7\u00F7 ");
const QString warningIcon = QStringLiteral("exclamationmark.triangle.fill");
const QString badge = QStringLiteral("Calculator");

double floatingRemainder(double dividend, double divisor)
{
    return std::fmod(dividend, divisor);
}

OmnibarResult errorRow(const QString &title, const QString &subtitle)
{
    OmnibarResult row;
    row.title = title;
    row.subtitle = subtitle;
    row.systemIcon = warningIcon;
    row.badge = badge;
    row.action = [] {};
    return row;
}
} // namespace

std::optional<OmnibarResult> OmnibarCalculator::calculate(
    const QString &query, const QLocale &locale)
{
    if (std::none_of(query.begin(), query.end(), [](QChar c) { return operatorSet.contains(c); })) {
        return std::nullopt;
    }
    QString expression = Text::trimSpacesAndTabs(query);
    if (std::any_of(expression.begin(), expression.end(),
            [](QChar c) { return !allowedSet.contains(c); })) {
        return std::nullopt;
    }
    expression.replace(QChar(0x00D7), QLatin1Char('*'));
    expression.replace(QChar(0x00F7), QLatin1Char('/'));
    const Evaluation evaluation = evaluate(expression);
    switch (evaluation.outcome) {
    case Outcome::value: {
        const QString text = formatValue(evaluation.value, locale);
        OmnibarResult row;
        row.title = text;
        row.systemIcon = QStringLiteral("equal.circle.fill");
        row.badge = badge;
        row.action = [text] { copyCalculatorResult(text); };
        return row;
    }
    case Outcome::invalidExpression:
        return errorRow(QStringLiteral("Invalid expression"),
            QStringLiteral("Not a valid mathematical expression"));
    case Outcome::divideByZero:
        return errorRow(
            QStringLiteral("Error: divide by zero"), QStringLiteral("Cannot divide by zero"));
    case Outcome::invalidOperation:
        return errorRow(QStringLiteral("Error: invalid operation"),
            QStringLiteral("Invalid mathematical operation"));
    }
    return std::nullopt;
}

OmnibarCalculator::Evaluation OmnibarCalculator::evaluate(const QString &expression)
{
    // The caret passes the character gate but is no operator here; the evaluator would read it
    // as a power, so it is refused before the evaluator sees the text.
    if (expression.contains(QLatin1Char('^'))) {
        return {Outcome::invalidExpression};
    }
    double value = 0;
    try {
        mu::Parser parser;
        parser.DefineOprt(
            QStringLiteral("%").toStdString(), floatingRemainder, mu::prMUL_DIV, mu::oaLEFT, true);
        parser.SetExpr(expression.toStdString());
        value = parser.Eval();
    } catch (const mu::Parser::exception_type &) {
        return {Outcome::invalidExpression};
    }
    if (std::isinf(value)) {
        return {Outcome::divideByZero};
    }
    if (std::isnan(value)) {
        return {Outcome::invalidOperation};
    }
    return {Outcome::value, value};
}

QString OmnibarCalculator::formatValue(double value, const QLocale &locale)
{
    QString text = locale.toString(value, 'f', 10);
    const QString point = locale.decimalPoint();
    if (text.contains(point)) {
        const QString zero = locale.zeroDigit();
        while (text.endsWith(zero)) {
            text.chop(zero.size());
        }
        if (text.endsWith(point)) {
            text.chop(point.size());
        }
    }
    // A value that rounds to zero shows as zero, not "-0".
    if (text == locale.negativeSign() + locale.zeroDigit()) {
        text = locale.zeroDigit();
    }
    return text;
}

void OmnibarCalculator::copyCalculatorResult(const QString &text)
{
    SessionClipboard::setText(text);
    NotificationCenter::shared().post(OmnibarNotifications::hideOmnibar);
}
