#pragma once

#include <QString>

#include <vector>

// Text as the search compares it: lower-cased with the Unicode default case mapping (not the
// locale's), in canonical composition (NFC), cut into user-perceived characters.
// Each character becomes one 32-bit key so that comparing two characters is comparing two
// integers: a character of one code point is that code point; a longer one (a base with
// combining marks, an emoji sequence) gets an id above the code-point range from one
// process-wide table.
namespace SearchText {
using Key = char32_t;
using Keys = std::vector<Key>;

// A key that equals no character of any term.
inline constexpr Key unknownKey = 0xFFFFFFFF;
inline constexpr Key spaceKey = U' ';

// Lower-cased, NFC.
QString normalize(const QString &text);
// Keys of already normalised text. Terms register their long characters; a query only looks
// them up (an unregistered one cannot match a term and becomes unknownKey).
Keys keys(const QString &normalized, bool registerNew);
// normalize + keys, registering.
Keys termKeys(const QString &text);
// The character classes present (bit key mod 64), for a quick test that a text cannot hold
// another's characters.
quint64 mask(const Keys &keys);
// Number of user-perceived characters.
qsizetype length(const QString &text);
} // namespace SearchText
