#pragma once

#include <QString>

#include <vector>

// Pointer move to repaint in the annotation editor, as an outside client sees it: from each
// XTest motion while an arrow is dragged to the editor window's next DAMAGE notify.
struct EditorRepaint
{
    bool ok = false;
    QString failure;
    std::vector<double> moveMs;
};

namespace EditorRepaintProbe {
// A 3600 × 2000 capture with 200 annotations already drawn; then `moves` pointer moves.
EditorRepaint measureOurs(int moves);
} // namespace EditorRepaintProbe
