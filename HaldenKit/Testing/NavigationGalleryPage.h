#pragma once

#include "HaldenKit/Testing/GalleryPage.h"

namespace HUI {

// Navigation components in their variants and states: dividers, links and link buttons.
class NavigationGalleryPage : public GalleryPage
{
    Q_OBJECT
public:
    explicit NavigationGalleryPage(QWidget *parent = nullptr);

private:
    void addDividers();
    void addLinks();
};

} // namespace HUI
