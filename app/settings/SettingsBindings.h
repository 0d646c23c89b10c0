#pragma once

#include "HaldenKit/Components/Binding.h"

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

class AIConfig;
class UserDefaults;

// A text setting stored under key (fallback while absent or of another kind); the binding
// announces every change of the key, by this window or another, while context lives.
HUI::Binding<QString> defaultsTextBinding(
    UserDefaults &defaults, const QString &key, const QString &fallback, QObject *context);

// Whether a non-empty key is stored, read off the GUI thread (the keyring may wait for an unlock
// prompt). A key the keyring cannot give, or one that would be refused, counts as none.
QCoro::Task<bool> storedKeyPresent(AIConfig &config);
