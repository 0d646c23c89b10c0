#pragma once

#include "HaldenKit/Testing/GalleryPage.h"

namespace HUI {

// Navigation components in their variants and states: navigation lists, dividers, links and link
// buttons.
class NavigationGalleryPage : public GalleryPage
{
    Q_OBJECT
public:
    explicit NavigationGalleryPage(QWidget *parent = nullptr);

private:
    void addNavList();
    void addPagination();
    void addTree();
    void addDividers();
    void addLinks();
};

} // namespace HUI
