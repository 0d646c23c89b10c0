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
// ksnip editing the same 3600 × 2000 picture (`ksnip -e`), with `shapes` annotations drawn by
// XTest drags with its own tools first, in the same mix of kinds; then `moves` pointer moves of
// an arrow. Its tool column is found by position in its main window. With shotPath set, the
// window after the drag is written there, to check which tools were used.
EditorRepaint measureKsnip(int shapes, int moves, const QString &shotPath = {});
} // namespace EditorRepaintProbe
