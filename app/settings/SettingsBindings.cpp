#include "app/settings/SettingsBindings.h"

#include "app/ai/AIConfig.h"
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

QCoro::Task<bool> storedKeyPresent(AIConfig &config)
{
    std::optional<QString> key;
    try {
        key = co_await config.readAPIKey();
    } catch (...) {
        key.reset();
    }
    co_return key && !key->isEmpty();
}
