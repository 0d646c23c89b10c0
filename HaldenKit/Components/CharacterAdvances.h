#pragma once

#include <QFontMetricsF>
#include <QHash>
#include <QString>

#include <array>

namespace HUI {

// The width of a text in one font as the sum of its characters' advances, each character
// measured once. Nothing is shaped per text, so kerning, ligatures and joined scripts are
// missed: it ranks texts and sizes ones nobody sees yet, and never replaces a real measurement
// for text that is drawn.
class CharacterAdvances
{
public:
    explicit CharacterAdvances(const QFont &font);

    double width(const QString &text) const;
    const QFont &font() const { return measured; }

private:
    double advance(const QString &text, qsizetype at, qsizetype length) const;

    QFont measured;
    QFontMetricsF metrics;
    mutable std::array<float, 0x250> latin;
    mutable QHash<char32_t, float> other;
};

} // namespace HUI
