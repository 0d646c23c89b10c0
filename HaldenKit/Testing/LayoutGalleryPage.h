#pragma once

#include "HaldenKit/Testing/GalleryPage.h"

namespace HUI {

// Page layout components: stacks, blank slates and a split page.
class LayoutGalleryPage : public GalleryPage
{
    Q_OBJECT
public:
    explicit LayoutGalleryPage(QWidget *parent = nullptr);

private:
    void addStacks();
    void addBlankslates();
    void addSplitPage();
};

} // namespace HUI
