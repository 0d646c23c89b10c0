#pragma once

#include <QString>

#include <optional>

class UserDefaults;

// The welcome page and the six numbered steps, by their stored raw values.
enum class OnboardingStep {
    welcome = 0,
    microphone = 1,
    accessibility = 2,
    screenRecording = 3,
    apiKey = 4,
    tutorial = 5,
    aiShortcuts = 6,
};

namespace OnboardingSteps {

inline const QString currentStepKey = QStringLiteral("onboardingCurrentStep");
inline const QString completedKey = QStringLiteral("onboardingCompleted");

constexpr int caseCount = 7;
// The progress bar's total: the numbered steps.
constexpr int numberedCount = caseCount - 1;

constexpr int rawValue(OnboardingStep step)
{
    return int(step);
}

// None for anything outside 0 to 6.
std::optional<OnboardingStep> fromRawValue(qint64 raw);

// "Step 3 of 6"; empty for the welcome page, which has no header.
QString headerText(OnboardingStep step);

// The step to resume at: a stored integer naming a step, else the welcome page (a text "3" or
// a number outside 0 to 6 is not a step).
OnboardingStep stored(const UserDefaults &defaults);

} // namespace OnboardingSteps
