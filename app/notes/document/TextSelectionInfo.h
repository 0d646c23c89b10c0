#pragma once

#include <QRect>
#include <QString>

// The editor's report of its selection. The rectangle is in global coordinates, y down; a bare
// caret still has one, and it is empty when the editor is not on screen.
struct TextSelectionInfo
{
    QString selectedText;
    QRect selectionRect;
    bool hasSelection = false;

    bool operator==(const TextSelectionInfo &other) const = default;
};
