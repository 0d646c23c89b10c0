#include "app/onboarding/OnboardingStep.h"

#include "platform/core/UserDefaults.h"

std::optional<OnboardingStep> OnboardingSteps::fromRawValue(qint64 raw)
{
    if (raw < 0 || raw >= caseCount) {
        return std::nullopt;
    }
    return OnboardingStep(raw);
}

QString OnboardingSteps::headerText(OnboardingStep step)
{
    if (step == OnboardingStep::welcome) {
        return {};
    }
    return QStringLiteral("Step %1 of %2").arg(rawValue(step)).arg(numberedCount);
}

OnboardingStep OnboardingSteps::stored(const UserDefaults &defaults)
{
    const std::optional<qint64> raw = defaults.integerValue(currentStepKey);
    // A stored Boolean bridges to 0 or 1 in integerValue; it is no step either.
    if (!raw || defaults.kind(currentStepKey) == UserDefaults::Kind::Bool) {
        return OnboardingStep::welcome;
    }
    return fromRawValue(*raw).value_or(OnboardingStep::welcome);
}
