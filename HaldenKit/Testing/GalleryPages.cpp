// HaldenKit's own gallery pages, one line each.
#include "HaldenKit/Testing/DataGallery.h"
#include "HaldenKit/Testing/DiagnosticsBoard.h"
#include "HaldenKit/Testing/FeedbackGallery.h"
#include "HaldenKit/Testing/Gallery.h"
#include "HaldenKit/Testing/InputsGallery.h"
#include "HaldenKit/Testing/LayoutGalleryPage.h"
#include "HaldenKit/Testing/NavigationBarsGalleryPage.h"
#include "HaldenKit/Testing/NavigationGalleryPage.h"
#include "HaldenKit/Testing/OverlaysGalleryPage.h"
#include "HaldenKit/Testing/OverlaysLiveGalleryPage.h"
#include "HaldenKit/Testing/PageStructureGalleryPage.h"
#include "HaldenKit/Testing/SettingsFrameGalleryPage.h"

namespace HUI {

// Registers each page as a name and a factory. The order of these calls is the order in which the
// pages are listed, so "components" has to stay first. Each lambda makes a new page without a
// parent whenever it is called, which is why the caller of createPage() owns the result.
void Gallery::registerBuiltInPages()
{
    static bool registered = false;
    if (registered) {
        return;
    }
    // Set before the first addPage(), so a call that comes back into this method during
    // registration returns at once instead of starting over.
    registered = true;
    addPage(QStringLiteral("components"), [] { return new Gallery; });
    addPage(QStringLiteral("feedback"), [] { return new FeedbackGallery; });
    addPage(QStringLiteral("navigation"), [] { return new NavigationGalleryPage; });
    addPage(QStringLiteral("navigation-bars"), [] { return new NavigationBarsGalleryPage; });
    addPage(QStringLiteral("layout"), [] { return new LayoutGalleryPage; });
    addPage(QStringLiteral("page-structure"), [] { return new PageStructureGalleryPage; });
    // The trailing false, here and on the live overlays and diagnostics pages, marks a page as not
    // rendered, which keeps it out of the per-theme pictures.
    addPage(
        QStringLiteral("settings-frame"), [] { return new SettingsFrameGalleryPage; }, false);
    addPage(QStringLiteral("overlays"), [] { return new OverlaysGalleryPage; });
    addPage(
        QStringLiteral("overlays-live"), [] { return new OverlaysLiveGalleryPage; }, false);
    addPage(QStringLiteral("inputs"), [] { return new InputsGallery; });
    addPage(
        QStringLiteral("diagnostics"), [] { return new DiagnosticsBoard; }, false);
    addPage(QStringLiteral("data"), [] { return new DataGallery; });
}

} // namespace HUI
