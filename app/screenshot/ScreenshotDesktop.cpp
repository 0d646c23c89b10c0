#include "app/screenshot/ScreenshotDesktop.h"

#include "app/services/PermissionManager.h"
#include "platform/desktop/DesktopBackend.h"

#include <QFileInfo>

namespace {
// The session's desktop backend finds and raises the application; the consent dialog says what
// screen capture needs.
class SessionScreenshotDesktop final : public ScreenshotDesktop
{
public:
    std::optional<ScreenshotApplication> frontmostApplication() override
    {
        const std::optional<FrontmostApplication> front
            = DesktopBackend::shared().frontmostApplication();
        if (!front) {
            return std::nullopt;
        }
        return ScreenshotApplication {front->window, front->processId, front->name};
    }

    bool isTerminated(const ScreenshotApplication &application) override
    {
        return application.processId <= 0
            || !QFileInfo::exists(QStringLiteral("/proc/%1").arg(application.processId));
    }

    void activate(const ScreenshotApplication &application) override
    {
        FrontmostApplication target;
        target.window = application.window;
        target.processId = application.processId;
        target.name = application.localizedName;
        DesktopBackend::shared().activate(target);
    }

    QString screenRecordingText() override
    {
        return PermissionManager::requirementText(PermissionManager::Requirement::ScreenRecording);
    }

    void openScreenRecordingSettings() override
    {
        PermissionManager::openScreenRecordingSettings();
    }
};

ScreenshotDesktop *installed = nullptr;
} // namespace

ScreenshotDesktop &ScreenshotDesktop::shared()
{
    static SessionScreenshotDesktop session;
    return installed ? *installed : session;
}

void ScreenshotDesktop::setShared(ScreenshotDesktop *desktop)
{
    installed = desktop;
}
