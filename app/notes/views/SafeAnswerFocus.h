#pragma once

namespace HUI {
class ConfirmationDialog;
}

// A destructive question starts on the safe answer: the dialog's first focus, whichever button
// it lands on, goes to "Cancel".
void focusCancelWhenShown(HUI::ConfirmationDialog &dialog);
