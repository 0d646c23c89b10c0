#include "app/settings/ModelSection.h"

#include "app/ai/AIConfig.h"
#include "app/ai/AIModelService.h"
#include "app/settings/SearchableModelPicker.h"
#include "app/settings/SettingsFormPane.h"

#include "HaldenKit/Components/Binding.h"

QCoro::Task<> ModelSection::rebuild(
    QPointer<QObject> owner, AIConfig *config, std::function<void(bool keyPresent)> build)
{
    const APIKeyStatus status = co_await config->knownKeyStatus();
    if (owner) {
        build(status.present());
    }
}

SearchableModelPicker *ModelSection::picker(
    AIConfig *config, AIModelService *service, Choice choice, const QString &placeholder)
{
    const bool voice = choice == Choice::voice;
    HUI::Binding<QString> model(
        [config, voice] {
            return voice ? config->defaultVoiceModelId() : config->defaultTransformModelId();
        },
        [config, voice](const QString &id) {
            if (voice) {
                config->setDefaultVoiceModelId(id);
            } else {
                config->setDefaultTransformModelId(id);
            }
        });
    const auto models
        = [service, voice] { return voice ? service->voiceModels() : service->transformModels(); };
    auto *picker = new SearchableModelPicker(model, models(), placeholder);
    picker->setMaximumWidth(SettingsFormPane::settingsControlMaxWidth);
    QObject::connect(config,
        voice ? &AIConfig::defaultVoiceModelIdChanged : &AIConfig::defaultTransformModelIdChanged,
        picker, [model] { model.notifyChanged(); });
    QObject::connect(service, &AIModelService::modelsChanged, picker,
        [picker, models] { picker->setModels(models()); });
    return picker;
}
