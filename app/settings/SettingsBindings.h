#pragma once

#include "HaldenKit/Components/Binding.h"

#include <QObject>
#include <QString>

class UserDefaults;

// A text setting stored under key (fallback while absent or of another kind); the binding
// announces every change of the key, by this window or another, while context lives.
HUI::Binding<QString> defaultsTextBinding(
    UserDefaults &defaults, const QString &key, const QString &fallback, QObject *context);
