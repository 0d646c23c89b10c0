#include "app/delegate/AppDelegate.h"

#include "app/shell/ShellNotifications.h"
#include "platform/core/Log.h"
#include "platform/core/MainThread.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/UserDefaults.h"

#include <QWidget>

#if __has_include("app/dictation/RecordingViewModel.h")
#include "app/dictation/RecordingViewModel.h"
#define TAVRIN_HAVE_RECORDING_VIEW_MODEL 1
#endif

namespace {

const QString hideRecordingBarWhenInactiveKey = QStringLiteral("hideRecordingBarWhenInactive");

// RECORDER PANEL HOOK: the floating recorder panel (app/recorder) is not there yet. Once it is,
// build it here for the view model; until then there is no panel and the hot keys work without
// one.
QWidget *makeFloatingPanel(RecordingViewModel *)
{
    return nullptr;
}

void resetPanelToDefaultPosition(QWidget *)
{
}

} // namespace

void AppDelegate::createRecorder()
{
#ifdef TAVRIN_HAVE_RECORDING_VIEW_MODEL
    recordingViewModel = new RecordingViewModel(this);
#endif
    panel = makeFloatingPanel(recordingViewModel);
    if (panel) {
        panel->show();
    }
    updateRecordingBarVisibility();
    NotificationCenter::shared().observe(ShellNotifications::recordingStateDidChange, this,
        [this](const Notification &) { handleRecordingStateChange(); });
}

void AppDelegate::toggleRecording()
{
#ifdef TAVRIN_HAVE_RECORDING_VIEW_MODEL
    if (recordingViewModel) {
        recordingViewModel->toggleRecording();
    }
#endif
}

void AppDelegate::cancelRecording()
{
#ifdef TAVRIN_HAVE_RECORDING_VIEW_MODEL
    if (recordingViewModel) {
        recordingViewModel->cancelRecording();
    }
#endif
}

void AppDelegate::updateRecordingBarVisibility()
{
    if (!panel) {
        return;
    }
    const bool hideWhenInactive
        = env.defaults->boolValue(hideRecordingBarWhenInactiveKey).value_or(false);
    bool visible = true;
#ifdef TAVRIN_HAVE_RECORDING_VIEW_MODEL
    if (recordingViewModel && hideWhenInactive
        && recordingViewModel->state().value == RecordingViewModel::State::Case::idle) {
        visible = false;
    }
#else
    Q_UNUSED(hideWhenInactive)
#endif
    // The panel never takes focus: showing it leaves the application in front where it is.
    panel->setVisible(visible);
}

void AppDelegate::handleRecordingStateChange()
{
    MainThread::post([this] { updateRecordingBarVisibility(); }, this);
}

void AppDelegate::handleRecordingBarVisibilityChange()
{
    MainThread::post([this] { updateRecordingBarVisibility(); }, this);
}

void AppDelegate::resetRecorderPosition()
{
    MainThread::post(
        [this] {
            if (panel) {
                Log::line(QStringLiteral("🔄 Manually resetting panel position"));
                resetPanelToDefaultPosition(panel);
            }
        },
        this);
}
