#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

struct OpenRouterModel;

// One model of the AI service. Its id is its identity: equality and hashing look at id alone.
struct AIModel
{
    QString id;
    QString name;
    std::optional<qint64> contextLength;
    QStringList inputModalities;
    QStringList outputModalities;
    QStringList supportedParameters;
    std::optional<QString> description;

    bool operator==(const AIModel &other) const { return id == other.id; }
    bool takesAudioInput() const { return inputModalities.contains(QStringLiteral("audio")); }

    static const AIModel &fallbackVoiceModel();
    static const AIModel &fallbackTransformModel();

    static AIModel fromOpenRouterModel(const OpenRouterModel &model);

    // The cache form: a compact JSON array of objects keyed by the field names.
    static QByteArray encodeList(const std::vector<AIModel> &models);
    // Throws DecodingError when any entry lacks a required key or has a value of another kind.
    static std::vector<AIModel> decodeList(const QByteArray &json);
};

inline size_t qHash(const AIModel &model, size_t seed = 0)
{
    return qHash(model.id, seed);
}
