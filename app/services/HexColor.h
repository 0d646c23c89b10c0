#pragma once

#include <QColor>
#include <QString>

// The app's own parser of hexadecimal colour texts ("#FF0000", "80FF0000" alpha first, "F00").
// Non-alphanumeric characters at either end are ignored; a text of another length is opaque
// black, and scanning stops at the first non-hex character with what was read so far.
QColor colorFromHexString(const QString &text);
