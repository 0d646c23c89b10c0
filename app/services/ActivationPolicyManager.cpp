/*
 * Switches the app-wide policy to regular when the first ordinary window registers and back to
 * accessory when the set is empty again; with two windows open, closing one changes nothing.
 */
#include "app/services/ActivationPolicyManager.h"

#include "platform/core/Log.h"

ActivationPolicyManager &ActivationPolicyManager::shared()
{
    // Never deleted, so it stays usable while other objects are torn down at exit.
    static auto *instance = new ActivationPolicyManager;
    return *instance;
}

void ActivationPolicyManager::registerRegularWindow(const QObject *window)
{
    // Read before the insert, which would make the set non-empty in any case.
    const bool wasEmpty = regularWindows.isEmpty();
    regularWindows.insert(window);
    Log::line(
        QStringLiteral("🟣 ActivationPolicyManager: registerRegularWindow called, wasEmpty=%1")
            .arg(wasEmpty ? QStringLiteral("true") : QStringLiteral("false")));
    if (!wasEmpty) {
        return;
    }
    Log::line(QStringLiteral(
        "🟣 ActivationPolicyManager: About to call setActivationPolicy(.regular)..."));
    setPolicy(Policy::regular);
    Log::line(QStringLiteral("🟣 ActivationPolicyManager: setActivationPolicy(.regular) DONE"));
}

void ActivationPolicyManager::unregisterRegularWindow(const QObject *window)
{
    // Windows are held as bare pointers and never dereferenced. One that isn't unregistered stays
    // in the set and keeps the policy regular.
    regularWindows.remove(window);
    if (regularWindows.isEmpty()) {
        setPolicy(Policy::accessory);
    }
}

void ActivationPolicyManager::setPolicy(Policy policy)
{
    // Stored before the signal, so a slot that calls policy() sees the new value.
    current = policy;
    emit policyChanged(policy);
}
