#include "app/omnibar/AppMetadata.h"

#include "platform/core/Log.h"
#include "platform/core/PrivateFiles.h"
#include "platform/core/StoredFile.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
constexpr double decayFactor = 0.9667;

void keepAside(const QString &path, const QString &why)
{
    const QString aside = path + QStringLiteral(".corrupt");
    QFile::remove(aside);
    QFile::rename(path, aside);
    Log::line(
        QStringLiteral("⚠️ [ApplicationIndexer] Unreadable usage file kept aside as %1 (%2)")
            .arg(aside, why));
}

// A JSON string, escaped as the JSON grammar asks; the text is valid UTF-16 (identifiers).
void appendString(QByteArray &out, const QString &text)
{
    out += '"';
    for (const char c : text.toUtf8()) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            static const char hex[] = "0123456789abcdef";
            out += "\\u00";
            out += hex[u >> 4];
            out += hex[u & 0xf];
        } else {
            out += c;
        }
    }
    out += '"';
}
} // namespace

AppMetadataTable AppMetadataFile::load(const QString &path)
{
    AppMetadataTable table;
    const StoredFile::Contents contents = StoredFile::read(path, StoredFile::usageTableCap);
    if (contents.status == StoredFile::Contents::Status::Refused) {
        keepAside(path, contents.reason);
        return table;
    }
    if (!contents.ok()) {
        return table;
    }
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(contents.bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        keepAside(path,
            error.error != QJsonParseError::NoError ? error.errorString()
                                                    : QStringLiteral("not an object"));
        return table;
    }
    const QJsonObject object = document.object();
    table.reserve(object.size());
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isObject()) {
            continue;
        }
        const QJsonObject record = it.value().toObject();
        const QJsonValue count = record.value(QStringLiteral("count"));
        if (!count.isDouble()) {
            continue;
        }
        const double number = count.toDouble();
        if (number != std::floor(number) || number < 1 || number > 9.0e18) {
            continue;
        }
        // Tables written before the time of use was kept have none: they count as oldest.
        const double lastUsed = record.value(QStringLiteral("lastUsed")).toDouble(0);
        table.insert(it.key(),
            AppMetadata {count.toInteger(qint64(number)),
                lastUsed >= 0 && lastUsed < 9.0e15 ? qint64(lastUsed) : 0});
    }
    return table;
}

bool AppMetadataFile::save(const QString &path, const AppMetadataTable &table)
{
    // The newest first, then the most used, then by name so the file does not depend on the
    // hash's order; only the first maxEntries are kept.
    std::vector<AppMetadataTable::const_iterator> rows;
    rows.reserve(size_t(table.size()));
    for (auto it = table.constBegin(); it != table.constEnd(); ++it) {
        rows.push_back(it);
    }
    const auto newer = [](const auto &a, const auto &b) {
        if (a.value().lastUsedMs != b.value().lastUsedMs) {
            return a.value().lastUsedMs > b.value().lastUsedMs;
        }
        if (a.value().count != b.value().count) {
            return a.value().count > b.value().count;
        }
        return a.key() < b.key();
    };
    if (rows.size() > size_t(maxEntries)) {
        std::nth_element(rows.begin(), rows.begin() + maxEntries, rows.end(), newer);
        rows.resize(size_t(maxEntries));
    }
    std::sort(rows.begin(), rows.end(), newer);

    QByteArray out;
    out.reserve(qsizetype(rows.size()) * 64 + 2);
    out += '{';
    for (const auto &row : rows) {
        if (out.size() > 1) {
            out += ',';
        }
        appendString(out, row.key());
        out += ":{\"count\":";
        out += QByteArray::number(row.value().count);
        if (row.value().lastUsedMs > 0) {
            out += ",\"lastUsed\":";
            out += QByteArray::number(row.value().lastUsedMs);
        }
        out += '}';
    }
    out += '}';

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    PrivateFiles::restrict(file);
    if (file.write(out) != out.size() || !file.flush()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

void AppMetadataFile::decay(AppMetadataTable &table)
{
    for (auto it = table.begin(); it != table.end(); ++it) {
        const auto decayed = qint64(std::floor(double(it.value().count) * decayFactor));
        it.value().count = std::max<qint64>(1, decayed);
    }
}
