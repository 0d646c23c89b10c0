#pragma once

namespace HUI {

// Top-level windows made of plain widgets tell assistive technology they are windows (a
// frame, named by the window title) or dialogs, instead of an anonymous filler; a composite that
// hands its focus to a part is no Tab stop of its own. Installed once with HaldenKit's other
// accessible interfaces.
void installWindowAccessibility();

} // namespace HUI
