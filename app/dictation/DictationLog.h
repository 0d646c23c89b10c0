#pragma once

#include <QString>

// The dictation path's log stamp: ISO-8601 in UTC with whole seconds, from the app's clock.
QString dictationTimestamp();
// User-perceived characters (grapheme clusters), as the dictation lines count text.
int characterCount(const QString &text);
