#include "app/shell/AppDelegate.h"

#include "app/services/ShellNotifications.h"
#include "platform/core/Log.h"
#include "platform/core/MainThread.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/UserDefaults.h"

#include <QWidget>

#include "app/audio/AudioManager.h"
#include "app/audio/RecordingRecovery.h"
#include "app/dictation/RecordingViewModel.h"
#include "app/recorder/FloatingPanel.h"
#include "app/services/ThemeManager.h"

void AppDelegate::createRecorder()
{
    // Listed before this run can record, so only what an earlier run left is taken.
    QFuture<QList<RecordingRecovery::Recovered>> recovering
        = RecordingRecovery::recoverInBackground(AudioManager::shared().preferredAudioFormat());
    recordingViewModel = new RecordingViewModel(this);
    recovering.then(recordingViewModel,
        [model = recordingViewModel](const QList<RecordingRecovery::Recovered> &recovered) {
            model->addRecoveredRecordings(recovered);
        });
    // Lives as long as the process; it is only ordered out and in, never closed.
    panel = new FloatingPanel(*recordingViewModel, ThemeManager::shared(), *env.defaults);
    panel->orderFront();
    updateRecordingBarVisibility();
    NotificationCenter::shared().observe(ShellNotifications::recordingStateDidChange, this,
        [this](const Notification &) { handleRecordingStateChange(); });
}

void AppDelegate::toggleRecording()
{
    if (recordingViewModel) {
        recordingViewModel->toggleRecording();
    }
}

void AppDelegate::cancelRecording()
{
    if (recordingViewModel) {
        recordingViewModel->cancelRecording();
    }
}

void AppDelegate::updateRecordingBarVisibility()
{
    if (panel) {
        panel->updateRecordingBarVisibility();
    }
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
                panel->resetToDefaultPosition();
            }
        },
        this);
}
