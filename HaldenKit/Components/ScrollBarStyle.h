#pragma once

#include "HaldenKit/Theme/Theme.h"

class QAbstractScrollArea;
class QScrollBar;
class QStyle;

namespace HUI {

// The library's scroll bars: a thin rounded handle over no track and without arrow buttons,
// in fgColor.muted, fainter at rest than while hovered or dragged, from the theme of the moment.
// The whole bar is the groove: a click beside the handle pages, a drag moves it.
//
//     HUI::themeScrollBars(pane); // a QScrollArea's two bars
void themeScrollBars(QAbstractScrollArea *area);
void themeScrollBar(QScrollBar *bar);

// The one style object behind every themed bar (made over the application's style on first use).
QStyle *scrollBarStyle();
// A new style object of the same look, owned by the caller (a style built over it takes it).
QStyle *makeScrollBarStyle();

struct ScrollBarMetrics
{
    int extent; // the bar's thickness
    int inset; // between the handle and the bar's long edges
    int minimumHandle;
};
ScrollBarMetrics scrollBarMetrics();
// The handle's colour: at rest, or hovered or dragged (active).
Color scrollBarHandleColor(const Theme &theme, bool active);

} // namespace HUI
