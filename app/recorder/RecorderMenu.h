#pragma once

#include <QString>

class QMenu;
class QWidget;
class RecordingViewModel;
class UserDefaults;

// The recorder bar's small menu ("Settings...", "Copy Last Transcription" and, in developer
// mode, the developer items) and the hidden developer-mode switch: a fixed number of
// Ctrl+clicks on the menu button. The menu is built afresh for every click.
namespace RecorderMenu {

inline const QString devModeEnabledKey = QStringLiteral("devModeEnabled");
inline const QString devModeClickCountKey = QStringLiteral("devModeClickCount");
inline const QString useProductionBackendKey = QStringLiteral("useProductionBackend");
inline const QString alwaysHoverEnabledKey = QStringLiteral("alwaysHoverEnabled");

// Counts one Ctrl+click towards developer mode (nothing while it is on); unlocks at count.
void countUnlockClick(RecordingViewModel &viewModel, UserDefaults &defaults, int unlockCount);

// The menu's rows for the moment of the click; the caller owns and pops it up.
QMenu *build(RecordingViewModel &viewModel, UserDefaults &defaults, QWidget *parent);

void copyLastTranscription(RecordingViewModel &viewModel);
void toggleBackend(RecordingViewModel &viewModel, UserDefaults &defaults);
void resetDevMode(RecordingViewModel &viewModel, UserDefaults &defaults);
void toggleAlwaysHover(RecordingViewModel &viewModel, UserDefaults &defaults);

} // namespace RecorderMenu
