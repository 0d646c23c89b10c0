#pragma once

#include "HaldenKit/Components/PortalContainerView.h"

namespace HUI {

class Text;

// A window of working menus, selects, a select panel, dialogs and a tooltip around a text field,
// for driving by the keyboard and pointer from outside (xdotool) and reading over the
// accessibility bus. What the controls run is logged in a label named "Log: …", and Ctrl+S is
// the host window's own shortcut.
class OverlaysLiveGalleryPage : public PortalContainerView
{
    Q_OBJECT
public:
    explicit OverlaysLiveGalleryPage(QWidget *parent = nullptr);

private:
    void ran(const QString &action);

    Text *log = nullptr;
    QStringList actions;
};

} // namespace HUI
