#pragma once

#include "HaldenKit/Testing/GalleryPage.h"

namespace HUI {

// Lists, menus, selects, dialogs, popovers and tooltips, each open state at rest in a
// container view of its own.
class OverlaysGalleryPage : public GalleryPage
{
    Q_OBJECT
public:
    explicit OverlaysGalleryPage(QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;
};

} // namespace HUI
