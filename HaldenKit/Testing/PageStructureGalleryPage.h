#pragma once

#include "HaldenKit/Testing/GalleryPage.h"

namespace HUI {

// What frames a page: the page layout with its regions, page header, page head, details
// disclosures, hidden content and a labelled scrolling region.
class PageStructureGalleryPage : public GalleryPage
{
    Q_OBJECT
public:
    explicit PageStructureGalleryPage(QWidget *parent = nullptr);

private:
    void addPageLayout();
    void addPageHeader();
    void addDetails();
    void addHidden();
};

} // namespace HUI
