// The AI service's model catalogue and the app's cached copy of it.
#include "FuzzSupport.h"

#include "app/ai/AIModel.h"
#include "app/ai/DecodingError.h"
#include "app/ai/OpenRouterRecords.h"

TAVRIN_FUZZ_TARGET(ai_models)
{
    // The same bytes as the service's reply and as a cache the settings file holds.
    try {
        const OpenRouterModelsResponse list = OpenRouterModelsResponse::decode(input);
        std::vector<AIModel> models;
        for (const OpenRouterModel &model : list.data) {
            models.push_back(AIModel::fromOpenRouterModel(model));
        }
        // A catalogue that was read is cached, and the cache must read back whole.
        const std::vector<AIModel> cached = AIModel::decodeList(AIModel::encodeList(models));
        if (cached.size() != models.size()) {
            qFatal("the cached catalogue lost models");
        }
        for (size_t i = 0; i < models.size(); ++i) {
            const AIModel &a = models[i];
            const AIModel &b = cached[i];
            if (a.id != b.id || a.name != b.name || a.contextLength != b.contextLength
                || a.inputModalities != b.inputModalities
                || a.outputModalities != b.outputModalities
                || a.supportedParameters != b.supportedParameters
                || a.description != b.description) {
                qFatal("a cached model differs from the one read");
            }
        }
    } catch (const DecodingError &) {
    }
    try {
        (void)AIModel::decodeList(input);
    } catch (const DecodingError &) {
    }
}
