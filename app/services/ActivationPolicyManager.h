#pragma once

#include <QObject>
#include <QSet>

// Tracks the app's ordinary windows (settings, onboarding, screenshot editor). On X11 each such
// window has its own taskbar entry while open, and the floating panels skip the taskbar, so the
// policy here is the app-wide state that follows from that set.
class ActivationPolicyManager : public QObject
{
    Q_OBJECT
public:
    enum class Policy { accessory, regular };

    static ActivationPolicyManager &shared();

    void registerRegularWindow(const QObject *window);
    void unregisterRegularWindow(const QObject *window);

    Policy policy() const { return current; }
    int regularWindowCount() const { return int(regularWindows.size()); }

signals:
    void policyChanged(ActivationPolicyManager::Policy policy);

private:
    void setPolicy(Policy policy);

    QSet<const QObject *> regularWindows;
    Policy current = Policy::accessory;
};
