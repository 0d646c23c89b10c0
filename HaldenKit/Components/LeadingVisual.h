#pragma once

#include <Qt>

class QBoxLayout;
class QWidget;

namespace HUI {

// Puts visual at the start of row in place of the one held in slot, which is deleted. The
// visual lets clicks through to the control it decorates; a null visual only removes the old.
void replaceLeadingVisual(
    QBoxLayout *row, QWidget *&slot, QWidget *visual, Qt::Alignment alignment = {});

} // namespace HUI
