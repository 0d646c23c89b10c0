#include "HaldenKit/Components/CharacterAdvances.h"

namespace HUI {

CharacterAdvances::CharacterAdvances(const QFont &font) : measured(font), metrics(font)
{
    latin.fill(-1);
}

double CharacterAdvances::advance(const QString &text, qsizetype at, qsizetype length) const
{
    const char32_t code = length == 2 ? QChar::surrogateToUcs4(text.at(at), text.at(at + 1))
                                      : text.at(at).unicode();
    if (code < latin.size()) {
        float &known = latin[code];
        if (known < 0)
            known = float(metrics.horizontalAdvance(text.at(at)));
        return known;
    }
    auto known = other.constFind(code);
    if (known == other.cend())
        known = other.insert(code,
            float(length == 2 ? metrics.horizontalAdvance(text.mid(at, 2))
                              : metrics.horizontalAdvance(text.at(at))));
    return *known;
}

double CharacterAdvances::width(const QString &text) const
{
    double sum = 0;
    for (qsizetype at = 0; at < text.size();) {
        const qsizetype length = text.at(at).isHighSurrogate() && at + 1 < text.size()
                && text.at(at + 1).isLowSurrogate()
            ? 2
            : 1;
        sum += advance(text, at, length);
        at += length;
    }
    return sum;
}

} // namespace HUI
