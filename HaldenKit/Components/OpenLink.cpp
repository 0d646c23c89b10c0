#include "HaldenKit/Components/OpenLink.h"

#include "HaldenKit/Components/LibraryLog.h"

#include <QDesktopServices>

namespace HUI {

bool openLink(const QUrl &url)
{
    // QUrl lower-cases the scheme when parsing; compare what it kept.
    const QString scheme = url.scheme().toLower();
    const bool web = scheme == QLatin1String("http") || scheme == QLatin1String("https");
    const bool allowed
        = url.isValid() && ((web && !url.host().isEmpty()) || scheme == QLatin1String("mailto"));
    if (!allowed) {
        // The address itself may carry private data; the scheme says enough.
        logLine(QStringLiteral("Refused to open a link with the scheme \"%1\"").arg(scheme));
        return false;
    }
    return QDesktopServices::openUrl(url);
}

} // namespace HUI
