#pragma once

#include <QString>

namespace notes_bench {

// A workspace of that many notes titled "Meeting notes N": a few real note files, the rest
// index rows, as the sidebar and its search read only the index. Every hundredth is pinned.
void fillWorkspace(const QString &folder, int notes);

} // namespace notes_bench
