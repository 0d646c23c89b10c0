/*
 * Turns the raw bytes of a service reply into typed records. Each decode() parses the body into
 * one JSON object, then gives every nested object its own JSONReader along with its path, so a
 * DecodingError can name the spot in the reply. A required key that can't be read ends the whole
 * decode, while optional keys land in std::optional fields. Nothing is kept between calls, and a
 * record is returned complete or not at all.
 */
#include "app/ai/OpenRouterRecords.h"

#include "app/ai/JSONReader.h"

namespace {
// Builds the path of an array element for error messages: "choices" and 2 give "choices[2]".
QString indexed(const QString &path, qsizetype i)
{
    return QStringLiteral("%1[%2]").arg(path).arg(i);
}

// Checks the type first because toObject() turns a non-object into an empty object; without the
// check, the error would blame a missing key inside the element rather than the element itself.
QJsonObject objectAt(const QJsonArray &array, qsizetype i, const QString &path)
{
    if (!array.at(i).isObject()) {
        throw DecodingError(indexed(path, i), QStringLiteral("expected an object"));
    }
    return array.at(i).toObject();
}

// Only id and name are required, but one model without them fails the list it belongs to, since
// the exception passes through the caller's loop.
OpenRouterModel decodeModel(const JSONReader &reader)
{
    OpenRouterModel model;
    model.id = reader.requiredString(QStringLiteral("id"));
    model.name = reader.requiredString(QStringLiteral("name"));
    model.description = reader.optionalString(QStringLiteral("description"));
    // A model without this object keeps architecture unset, which differs from one whose object is
    // there but lacks the inner keys. Pricing below works the same way.
    if (auto architecture = reader.optionalObject(QStringLiteral("architecture"))) {
        const JSONReader a(*architecture, reader.pathOf(QStringLiteral("architecture")));
        model.architecture = OpenRouterModel::Architecture {
            a.optionalString(QStringLiteral("modality")),
            a.optionalStringList(QStringLiteral("input_modalities")),
            a.optionalStringList(QStringLiteral("output_modalities")),
        };
    }
    if (auto pricing = reader.optionalObject(QStringLiteral("pricing"))) {
        const JSONReader p(*pricing, reader.pathOf(QStringLiteral("pricing")));
        model.pricing = OpenRouterModel::Pricing {
            p.optionalString(QStringLiteral("prompt")),
            p.optionalString(QStringLiteral("completion")),
        };
    }
    model.contextLength = reader.optionalInteger(QStringLiteral("context_length"));
    model.supportedParameters = reader.optionalStringList(QStringLiteral("supported_parameters"));
    return model;
}
} // namespace

// An empty "choices" array decodes without error, so a caller must check for a first choice before
// using it. One malformed choice fails the whole reply, even if the others are sound.
OpenRouterChatResponse OpenRouterChatResponse::decode(const QByteArray &body)
{
    const JSONReader reader(JSONReader::parseObject(body), QString());
    OpenRouterChatResponse response;
    response.id = reader.optionalString(QStringLiteral("id"));
    response.model = reader.optionalString(QStringLiteral("model"));
    const QJsonArray choices = reader.requiredArray(QStringLiteral("choices"));
    for (qsizetype i = 0; i < choices.size(); ++i) {
        const QString path = indexed(QStringLiteral("choices"), i);
        const JSONReader choice(objectAt(choices, i, QStringLiteral("choices")), path);
        const JSONReader message(choice.requiredObject(QStringLiteral("message")),
            choice.pathOf(QStringLiteral("message")));
        // The values are matched to the struct's fields by position, so reordering the fields in
        // the header means reordering them here.
        response.choices.push_back(Choice {
            choice.optionalInteger(QStringLiteral("index")),
            Choice::Message {
                message.requiredString(QStringLiteral("role")),
                message.optionalString(QStringLiteral("content")),
            },
            choice.optionalString(QStringLiteral("finish_reason")),
        });
    }
    if (auto usage = reader.optionalObject(QStringLiteral("usage"))) {
        const JSONReader u(*usage, QStringLiteral("usage"));
        response.usage = Usage {
            u.optionalInteger(QStringLiteral("prompt_tokens")),
            u.optionalInteger(QStringLiteral("completion_tokens")),
            u.optionalInteger(QStringLiteral("total_tokens")),
        };
    }
    return response;
}

OpenRouterErrorResponse OpenRouterErrorResponse::decode(const QByteArray &body)
{
    const JSONReader reader(JSONReader::parseObject(body), QString());
    const JSONReader detail(
        reader.requiredObject(QStringLiteral("error")), QStringLiteral("error"));
    return OpenRouterErrorResponse {ErrorDetail {
        detail.requiredString(QStringLiteral("message")),
        detail.optionalString(QStringLiteral("type")),
        detail.optionalString(QStringLiteral("code")),
    }};
}

// Lets a caller probe a body that may be something else, such as plain text. Only DecodingError
// becomes nullopt; other exceptions pass through.
std::optional<OpenRouterErrorResponse> OpenRouterErrorResponse::tryDecode(const QByteArray &body)
{
    try {
        return decode(body);
    } catch (const DecodingError &) {
        return std::nullopt;
    }
}

OpenRouterModelsResponse OpenRouterModelsResponse::decode(const QByteArray &body)
{
    const JSONReader reader(JSONReader::parseObject(body), QString());
    const QJsonArray data = reader.requiredArray(QStringLiteral("data"));
    OpenRouterModelsResponse response;
    response.data.reserve(size_t(data.size()));
    for (qsizetype i = 0; i < data.size(); ++i) {
        // The element's path goes into the reader, so an error in the fourth model points to
        // "data[3]".
        response.data.push_back(decodeModel(JSONReader(
            objectAt(data, i, QStringLiteral("data")), indexed(QStringLiteral("data"), i))));
    }
    return response;
}
