#pragma once

#include "HaldenKit/Testing/GalleryPage.h"

namespace HUI {

// Data display components: avatars, avatar stacks, a timeline, the data table (the settings
// window's AI-shortcut table and a sortable one), its empty and loading states and its container.
class DataGallery : public GalleryPage
{
    Q_OBJECT
public:
    explicit DataGallery(QWidget *parent = nullptr);

    // The picture the avatar samples show, put into the loader's cache so no network is used.
    static QString sampleImageUrl();

private:
    void addAvatars();
    void addTables();
};

} // namespace HUI
