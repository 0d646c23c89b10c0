#pragma once

#include "HaldenKit/Testing/GalleryPage.h"

namespace HUI {

// Bars that move between places: sub-navigation, tabs, underline navigation, breadcrumbs and
// the header bar, each in its main states.
class NavigationBarsGalleryPage : public GalleryPage
{
    Q_OBJECT
public:
    explicit NavigationBarsGalleryPage(QWidget *parent = nullptr);

private:
    void addSubNav();
    void addTabNav();
    void addUnderlineNav();
    void addBreadcrumbs();
    void addHeader();
};

} // namespace HUI
