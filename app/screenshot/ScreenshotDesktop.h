#pragma once

#include <QString>

#include <optional>

// The application in front, as the editor remembers it to give the focus back.
struct ScreenshotApplication
{
    quint32 window = 0;
    qint64 processId = 0;
    QString localizedName;
};

// The desktop services the screenshot feature uses: the application in front and bringing it
// back, and where the user learns about screen-capture access. By default the session's desktop
// backend and the consent dialog; tests install their own.
class ScreenshotDesktop
{
public:
    virtual ~ScreenshotDesktop() = default;

    static ScreenshotDesktop &shared();
    // The shell (and tests) install theirs; nullptr goes back to the default.
    static void setShared(ScreenshotDesktop *desktop);

    virtual std::optional<ScreenshotApplication> frontmostApplication() = 0;
    virtual bool isTerminated(const ScreenshotApplication &application) = 0;
    virtual void activate(const ScreenshotApplication &application) = 0;

    // The informative text of the screen-capture alert.
    virtual QString screenRecordingText() = 0;
    // "Open Settings" of that alert.
    virtual void openScreenRecordingSettings() = 0;
};
