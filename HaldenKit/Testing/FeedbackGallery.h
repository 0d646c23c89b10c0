#pragma once

#include "HaldenKit/Testing/GalleryPage.h"

namespace HUI {

// Status, loading and progress components in their variants and sizes: spinners, skeletons.
class FeedbackGallery : public GalleryPage
{
    Q_OBJECT
public:
    explicit FeedbackGallery(QWidget *parent = nullptr);

private:
    void addSpinners();
    void addSkeletons();
};

} // namespace HUI
