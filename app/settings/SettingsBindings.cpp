#include "app/settings/SettingsBindings.h"

#include "platform/core/UserDefaults.h"

HUI::Binding<QString> defaultsTextBinding(
    UserDefaults &defaults, const QString &key, const QString &fallback, QObject *context)
{
    HUI::Binding<QString> binding(
        [&defaults, key, fallback] { return defaults.stringValue(key).value_or(fallback); },
        [&defaults, key](const QString &value) { defaults.set(key, value); });
    QObject::connect(&defaults, &UserDefaults::changed, context, [binding, key](const QString &k) {
        if (k == key) {
            binding.notifyChanged();
        }
    });
    return binding;
}
