#pragma once

#include "HaldenKit/Theme/ThemeClient.h"

#include <QWidget>

class QVBoxLayout;

namespace HUI {

class Select;

// What a menu row of width rowWidth shows of label: all of it, or as much as fits before the
// check mark's place, ending in an ellipsis.
QString selectMenuRowText(const Theme &theme, const QString &label, double rowWidth);

// The row Up, Down, Home or End moves to from row at of count (clamped), or -1 for another key.
qsizetype selectMenuRowAfterKey(int key, qsizetype at, qsizetype count);

// The rows of an open select: each option's label with a check mark on the chosen one, under
// its group's heading. Arrows, Home and End move between rows; Enter or Space chooses; Tab
// closes the menu.
class SelectMenu
    : public QWidget
    , public ThemeClient
{
    Q_OBJECT
public:
    explicit SelectMenu(Select *owner);

    // The options changed. The rows are made again once the menu is shown or asked for them:
    // a pane builds many selects that are never opened.
    void rebuild();
    // The chosen value changed: repaint the check marks.
    void refresh();
    QWidgetList rows() const;
    // Makes the rows now if the options changed since they were made.
    void prepare();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    Select *owner;
    QVBoxLayout *column;
    bool stale = false;
};

} // namespace HUI
