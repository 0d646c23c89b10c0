#include "app/omnibar/AppMetadata.h"

#include "platform/core/Log.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cmath>

namespace {
constexpr double decayFactor = 0.9667;
} // namespace

AppMetadataTable AppMetadataFile::load(const QString &path)
{
    AppMetadataTable table;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return table;
    }
    const QByteArray data = file.readAll();
    file.close();
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        const QString aside = path + QStringLiteral(".corrupt");
        QFile::remove(aside);
        QFile::rename(path, aside);
        Log::line(
            QStringLiteral("⚠️ [ApplicationIndexer] Unreadable usage file kept aside as %1")
                .arg(aside));
        return table;
    }
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isObject()) {
            continue;
        }
        const QJsonValue count = it.value().toObject().value(QStringLiteral("count"));
        if (!count.isDouble()) {
            continue;
        }
        const double number = count.toDouble();
        if (number != std::floor(number) || number < 1 || number > 9.0e18) {
            continue;
        }
        table.insert(it.key(), AppMetadata {count.toInteger(qint64(number))});
    }
    return table;
}

bool AppMetadataFile::save(const QString &path, const AppMetadataTable &table)
{
    QJsonObject object;
    for (auto it = table.begin(); it != table.end(); ++it) {
        object.insert(it.key(), QJsonObject {{QStringLiteral("count"), it.value().count}});
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    file.write(QJsonDocument(object).toJson(QJsonDocument::Compact));
    return file.commit();
}

void AppMetadataFile::decay(AppMetadataTable &table)
{
    for (auto it = table.begin(); it != table.end(); ++it) {
        const auto decayed = qint64(std::floor(double(it.value().count) * decayFactor));
        it.value().count = std::max<qint64>(1, decayed);
    }
}
