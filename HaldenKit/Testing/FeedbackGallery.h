#pragma once

#include "HaldenKit/Testing/GalleryPage.h"

namespace HUI {

// Status, loading and progress components in their variants and sizes: flash, banners, inline
// messages, spinners, progress bars, placeholders and skeletons.
class FeedbackGallery : public GalleryPage
{
    Q_OBJECT
public:
    explicit FeedbackGallery(QWidget *parent = nullptr);

private:
    void addStatus();
    void addSpinners();
    void addProgress();
    void addSkeletons();
};

} // namespace HUI
