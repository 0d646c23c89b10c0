#pragma once

#include <functional>

class QWidget;
namespace HUI {
class ConfirmationDialog;
}

namespace DiscardAlert {
// Asks "Discard screenshot?" inside host, over its content: "Discard" (also Return) answers
// true, "Cancel", Escape and a click beside the panel answer false. The question removes
// itself once answered. Without a host it gets a small application-modal window of its own.
HUI::ConfirmationDialog *ask(QWidget *host, std::function<void(bool discard)> answer);
} // namespace DiscardAlert
