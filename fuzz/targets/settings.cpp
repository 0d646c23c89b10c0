// The settings file as the app finds it at start, and the typed reads of every stored kind.
#include "FuzzSupport.h"

#include "platform/core/UserDefaults.h"

#include <QDir>
#include <QFile>

#include <cmath>

namespace {
// Equal values, where a not-a-number equals itself (the file keeps it as "nan").
bool same(const QVariant &a, const QVariant &b)
{
    if (a.typeId() != b.typeId()) {
        return false;
    }
    if (a.typeId() == QMetaType::Double && std::isnan(a.toDouble())) {
        return std::isnan(b.toDouble());
    }
    if (a.typeId() == QMetaType::QVariantList) {
        const QVariantList x = a.toList(), y = b.toList();
        return x.size() == y.size() && std::equal(x.begin(), x.end(), y.begin(), same);
    }
    if (a.typeId() == QMetaType::QVariantMap) {
        const QVariantMap x = a.toMap(), y = b.toMap();
        return x.keys() == y.keys() && std::equal(x.begin(), x.end(), y.begin(), same);
    }
    return a == b;
}

void readEveryWay(const UserDefaults &defaults, const QString &key)
{
    (void)defaults.kind(key);
    (void)defaults.object(key);
    (void)defaults.boolValue(key);
    (void)defaults.numberValue(key);
    (void)defaults.integerValue(key);
    (void)defaults.stringValue(key);
    (void)defaults.dataValue(key);
    (void)defaults.dateValue(key);
    (void)defaults.arrayValue(key);
    (void)defaults.dictionaryValue(key);
    (void)defaults.boolForKey(key);
    (void)defaults.integerForKey(key);
    (void)defaults.doubleForKey(key);
    (void)defaults.stringForKey(key);
}
} // namespace

TAVRIN_FUZZ_TARGET(settings)
{
    QDir folder(fuzz::scratchRoot() + QStringLiteral("/settings"));
    folder.removeRecursively();
    folder.mkpath(QStringLiteral("."));
    const QString path = folder.filePath(QStringLiteral("settings.json"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(input) != input.size()) {
            qFatal("cannot write the scratch settings file");
        }
    }
    QStringList keys;
    QList<QVariant> values;
    {
        UserDefaults defaults(path);
        keys = defaults.keys();
        for (const QString &key : keys) {
            readEveryWay(defaults, key);
            values.append(defaults.object(key));
        }
        // Any change writes the whole file back, values this build cannot read included.
        defaults.set(QStringLiteral("fuzz.marker"), true);
    }
    // What was read survives the write: the next start reads the same values.
    UserDefaults reread(path);
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (keys[i] == QLatin1String("fuzz.marker")) {
            continue;
        }
        if (!same(reread.object(keys[i]), values[i])) {
            qFatal("a setting changed on its way through a save: %s", qPrintable(keys[i]));
        }
    }
}
