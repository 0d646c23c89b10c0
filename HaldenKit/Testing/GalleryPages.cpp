// HaldenKit's own gallery pages, one line each.
#include "HaldenKit/Testing/Gallery.h"

namespace HUI {

void Gallery::registerBuiltInPages()
{
    static bool registered = false;
    if (registered) {
        return;
    }
    registered = true;
    addPage(QStringLiteral("components"), [] { return new Gallery; });
}

} // namespace HUI
