/*
 * Supplies the built-in models and converts model records between the service's form, AIModel and
 * the JSON kept in the cache. fromOpenRouterModel() fills gaps in the service's data with
 * defaults, so later code can read the lists without checking for absence. encodeList() and
 * decodeList() are a pair: their key names must stay the same, or stored lists stop loading.
 */
#include "app/ai/AIModel.h"

#include "app/ai/JSONReader.h"
#include "app/ai/OpenRouterRecords.h"

#include <QJsonDocument>

const AIModel &AIModel::fallbackVoiceModel()
{
    // Built on the first call and kept for the rest of the program, so the returned reference
    // stays valid. The values are matched to the fields by position, so reordering the struct's
    // fields means reordering them here too.
    static const AIModel model {
        QStringLiteral("google/gemini-3-flash-preview"),
        QStringLiteral("Gemini 3 Flash Preview"),
        1000000,
        {QStringLiteral("text"), QStringLiteral("image"), QStringLiteral("audio")},
        {QStringLiteral("text")},
        {QStringLiteral("temperature"), QStringLiteral("top_p"), QStringLiteral("response_format")},
        QStringLiteral("Google's fast multimodal model with audio support"),
    };
    return model;
}

const AIModel &AIModel::fallbackTransformModel()
{
    // Has no "audio" among its inputs, so takesAudioInput() is false for this one and true for the
    // voice fallback.
    static const AIModel model {
        QStringLiteral("google/gemini-3-flash-preview"),
        QStringLiteral("Gemini 3 Flash Preview"),
        200000,
        {QStringLiteral("text"), QStringLiteral("image")},
        {QStringLiteral("text")},
        {QStringLiteral("temperature"), QStringLiteral("top_p"), QStringLiteral("response_format")},
        QStringLiteral("Anthropic's balanced model for complex tasks"),
    };
    return model;
}

AIModel AIModel::fromOpenRouterModel(const OpenRouterModel &model)
{
    const QStringList text {QStringLiteral("text")};
    AIModel result;
    result.id = model.id;
    result.name = model.name;
    result.contextLength = model.contextLength;
    // Without stated modalities a model counts as text only, so it is never taken to accept audio
    // unless the service says so.
    result.inputModalities = model.architecture && model.architecture->inputModalities
        ? *model.architecture->inputModalities
        : text;
    result.outputModalities = model.architecture && model.architecture->outputModalities
        ? *model.architecture->outputModalities
        : text;
    // An absent list becomes an empty one, which reads as support for no optional parameter.
    result.supportedParameters = model.supportedParameters.value_or(QStringList {});
    result.description = model.description;
    return result;
}

QByteArray AIModel::encodeList(const std::vector<AIModel> &models)
{
    QJsonArray array;
    for (const AIModel &model : models) {
        QJsonObject object;
        object.insert(QStringLiteral("id"), model.id);
        object.insert(QStringLiteral("name"), model.name);
        // An absent value leaves its key out instead of writing null; decodeList() reads the
        // missing key back as absent, so the round trip keeps the difference. The same holds for
        // description.
        if (model.contextLength) {
            object.insert(QStringLiteral("contextLength"), QJsonValue(*model.contextLength));
        }
        object.insert(
            QStringLiteral("inputModalities"), QJsonArray::fromStringList(model.inputModalities));
        object.insert(
            QStringLiteral("outputModalities"), QJsonArray::fromStringList(model.outputModalities));
        object.insert(QStringLiteral("supportedParameters"),
            QJsonArray::fromStringList(model.supportedParameters));
        if (model.description) {
            object.insert(QStringLiteral("description"), *model.description);
        }
        array.append(object);
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

// All or nothing: the first bad entry throws and the entries decoded before it are dropped with
// the local vector.
std::vector<AIModel> AIModel::decodeList(const QByteArray &json)
{
    const QJsonArray array = JSONReader::parseArray(json);
    std::vector<AIModel> models;
    models.reserve(size_t(array.size()));
    for (qsizetype i = 0; i < array.size(); ++i) {
        // The position goes into the error text, so a fault in the fourth entry is reported under
        // "[3]".
        const QString path = QStringLiteral("[%1]").arg(i);
        if (!array.at(i).isObject()) {
            throw DecodingError(path, QStringLiteral("expected an object"));
        }
        const JSONReader reader(array.at(i).toObject(), path);
        AIModel model;
        model.id = reader.requiredString(QStringLiteral("id"));
        model.name = reader.requiredString(QStringLiteral("name"));
        model.contextLength = reader.optionalInteger(QStringLiteral("contextLength"));
        model.inputModalities = reader.requiredStringList(QStringLiteral("inputModalities"));
        model.outputModalities = reader.requiredStringList(QStringLiteral("outputModalities"));
        // Optional here although encodeList() always writes it, so a stored list without the key
        // still decodes, with empty lists that the caller can detect.
        model.supportedParameters = reader.optionalStringList(QStringLiteral("supportedParameters"))
                                        .value_or(QStringList {});
        model.description = reader.optionalString(QStringLiteral("description"));
        models.push_back(std::move(model));
    }
    return models;
}
