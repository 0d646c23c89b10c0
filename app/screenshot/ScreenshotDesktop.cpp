#include "app/screenshot/ScreenshotDesktop.h"

#include "platform/core/Log.h"

#include <QFileInfo>

namespace {
class DefaultScreenshotDesktop final : public ScreenshotDesktop
{
public:
    std::optional<ScreenshotApplication> frontmostApplication() override { return std::nullopt; }

    bool isTerminated(const ScreenshotApplication &application) override
    {
        return application.processId <= 0
            || !QFileInfo::exists(QStringLiteral("/proc/%1").arg(application.processId));
    }

    void activate(const ScreenshotApplication &) override { }

    QString screenRecordingText() override
    {
        return QStringLiteral("Tavrin captures the screen through the X server. This needs an X11 "
                              "session; there is nothing to allow in the settings.");
    }

    void openScreenRecordingSettings() override
    {
        Log::line(
            QStringLiteral("🔐 Opening System Settings > Privacy & Security > Screen Recording"));
    }
};

ScreenshotDesktop *installed = nullptr;
} // namespace

ScreenshotDesktop &ScreenshotDesktop::shared()
{
    static DefaultScreenshotDesktop fallback;
    return installed ? *installed : fallback;
}

void ScreenshotDesktop::setShared(ScreenshotDesktop *desktop)
{
    installed = desktop;
}
