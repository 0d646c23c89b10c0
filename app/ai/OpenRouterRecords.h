/*
 * Holds what the decoders read from three kinds of reply: a chat completion, an error and a model
 * list. The records are plain values that own their data, so they outlive the body they came from.
 * A std::optional field marks a key the decoder accepts as absent, and a reader of the record must
 * test it before use.
 */
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The service's reply records, read with exactly these JSON keys; decode() throws DecodingError.

struct OpenRouterChatResponse
{
    struct Choice
    {
        struct Message
        {
            QString role;
            // May be unset in a reply that decoded well, so a successful decode doesn't promise
            // any text.
            std::optional<QString> content;
        };
        std::optional<qint64> index;
        Message message;
        std::optional<QString> finishReason;
    };
    struct Usage
    {
        std::optional<qint64> promptTokens;
        std::optional<qint64> completionTokens;
        std::optional<qint64> totalTokens;
    };

    std::optional<QString> id;
    std::optional<QString> model;
    // In the order of the reply, and possibly empty.
    std::vector<Choice> choices;
    std::optional<Usage> usage;

    static OpenRouterChatResponse decode(const QByteArray &body);
};

struct OpenRouterErrorResponse
{
    struct ErrorDetail
    {
        // The one key an error record must have besides the enclosing "error" object.
        QString message;
        std::optional<QString> type;
        // Declared as text: a numeric "code" makes the whole record undecodable.
        std::optional<QString> code;
    };
    ErrorDetail error;

    static OpenRouterErrorResponse decode(const QByteArray &body);
    // None when the body is not such a record.
    static std::optional<OpenRouterErrorResponse> tryDecode(const QByteArray &body);
};

struct OpenRouterModel
{
    struct Architecture
    {
        std::optional<QString> modality;
        std::optional<QStringList> inputModalities;
        std::optional<QStringList> outputModalities;
    };
    struct Pricing
    {
        // Prices stay as the text received; no number is parsed, so converting them is left to the
        // user of the record.
        std::optional<QString> prompt;
        std::optional<QString> completion;
    };

    QString id;
    QString name;
    std::optional<QString> description;
    std::optional<Architecture> architecture;
    std::optional<Pricing> pricing;
    std::optional<qint64> contextLength;
    std::optional<QStringList> supportedParameters;
};

struct OpenRouterModelsResponse
{
    std::vector<OpenRouterModel> data;

    static OpenRouterModelsResponse decode(const QByteArray &body);
};
