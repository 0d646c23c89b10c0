/*
 * Keeps typed settings in memory and mirrors them to one JSON file. A setter stores a normalised
 * value under the mutex, raises generation, emits changed and asks for a write; after a delay a
 * snapshot goes to a one-thread pool, which saves it and queues its result back to this object.
 * The store is dirty while generation differs from writtenGeneration, so a change made during a
 * write is not lost. sync and the destructor first wait for the pool and then save what is left.
 * Getters work on a copy of the entry: the Value ones are strict about the stored kind, the ForKey
 * ones convert.
 */
#include "platform/core/UserDefaults.h"

#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/core/PrivateFiles.h"
#include "platform/core/StoredFile.h"
#include "platform/core/Text.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QThread>
#include <QTimeZone>

#include <cmath>

namespace {

using Kind = UserDefaults::Kind;

// Decides what can be stored at all: a type not listed here, an invalid QVariant included, has no
// kind and is turned away by set.
std::optional<Kind> kindOf(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return Kind::Bool;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return Kind::Integer;
    case QMetaType::Double:
    case QMetaType::Float:
        return Kind::Double;
    case QMetaType::QString:
        return Kind::String;
    case QMetaType::QByteArray:
    case QMetaType::QJsonDocument:
    case QMetaType::QJsonObject:
    case QMetaType::QJsonArray:
        return Kind::Data;
    case QMetaType::QDateTime:
        return Kind::Date;
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
        return Kind::Array;
    case QMetaType::QVariantMap:
        return Kind::Dictionary;
    default:
        return std::nullopt;
    }
}

// Brings each kind to one C++ type, so a value reads the same before and after a trip through the
// file. kindOf of the result must give the same kind again, because encode calls it on the items
// of containers.
QVariant normalised(const QVariant &value, Kind kind)
{
    switch (kind) {
    case Kind::Bool:
        return value.toBool();
    case Kind::Integer:
        return QVariant::fromValue<qint64>(value.toLongLong());
    case Kind::Double:
        return value.toDouble();
    case Kind::String:
        return value.toString();
    case Kind::Data:
        // JSON values are stored as their compact bytes, so they come back as a QByteArray and not
        // as a document.
        if (value.typeId() == QMetaType::QJsonDocument) {
            return value.toJsonDocument().toJson(QJsonDocument::Compact);
        }
        if (value.typeId() == QMetaType::QJsonObject) {
            return QJsonDocument(value.toJsonObject()).toJson(QJsonDocument::Compact);
        }
        if (value.typeId() == QMetaType::QJsonArray) {
            return QJsonDocument(value.toJsonArray()).toJson(QJsonDocument::Compact);
        }
        return value.toByteArray();
    case Kind::Date:
        return value.toDateTime().toUTC();
    case Kind::Array: {
        QVariantList out;
        for (const QVariant &item : value.toList()) {
            // Items without a kind are dropped: a list of 1, an invalid QVariant and "a" keeps two
            // items. encode relies on this when it dereferences kindOf for each item without a
            // check.
            if (auto k = kindOf(item)) {
                out.append(normalised(item, *k));
            }
        }
        return out;
    }
    case Kind::Dictionary: {
        QVariantMap out;
        const QVariantMap in = value.toMap();
        for (auto it = in.begin(); it != in.end(); ++it) {
            if (auto k = kindOf(it.value())) {
                out.insert(it.key(), normalised(it.value(), *k));
            }
        }
        return out;
    }
    }
    return {};
}

// Stored form: Booleans and strings as plain JSON; other kinds as a one-member object naming
// the kind, so integers, doubles, data and dates come back as what they were.
QJsonValue encode(const QVariant &value, Kind kind)
{
    switch (kind) {
    case Kind::Bool:
        return value.toBool();
    case Kind::String:
        return value.toString();
    case Kind::Integer:
        // Written as text so that all 64 bits survive even where JSON numbers are held as doubles,
        // which are exact only up to 2^53.
        return QJsonObject {{"integer", QString::number(value.toLongLong())}};
    case Kind::Double: {
        const double d = value.toDouble();
        if (std::isfinite(d)) {
            return QJsonObject {{"double", d}};
        }
        // JSON has no infinity or not-a-number, so these are stored as text; decode accepts both
        // forms.
        return QJsonObject {{"double", QString::number(d)}};
    }
    case Kind::Data:
        return QJsonObject {{"data", QString::fromLatin1(value.toByteArray().toBase64())}};
    case Kind::Date:
        return QJsonObject {{"date", value.toDateTime().toUTC().toString(Qt::ISODateWithMs)}};
    case Kind::Array: {
        QJsonArray array;
        for (const QVariant &item : value.toList()) {
            array.append(encode(item, *kindOf(item)));
        }
        return QJsonObject {{"array", array}};
    }
    case Kind::Dictionary: {
        QJsonObject object;
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it) {
            object.insert(it.key(), encode(it.value(), *kindOf(it.value())));
        }
        return QJsonObject {{"dictionary", object}};
    }
    }
    return {};
}

// The kind travels with the value, since load puts both into the entry.
struct Decoded
{
    Kind kind;
    QVariant value;
};

// The reverse of encode. It gives nothing for a form it does not know, and load then keeps the raw
// JSON, so a value in an unknown form is still there after the next save.
std::optional<Decoded> decode(const QJsonValue &json)
{
    if (json.isBool()) {
        return Decoded {Kind::Bool, json.toBool()};
    }
    if (json.isString()) {
        return Decoded {Kind::String, json.toString()};
    }
    // Bare numbers, arrays and null are not part of the stored form, nor is an object with two
    // members. {"integer": "7"} is read; 7 alone is not.
    if (!json.isObject() || json.toObject().size() != 1) {
        return std::nullopt;
    }
    const QJsonObject object = json.toObject();
    const QString tag = object.begin().key();
    const QJsonValue inner = object.begin().value();
    if (tag == QLatin1String("integer")) {
        bool ok = false;
        // Text is the form encode writes; a JSON number is accepted as well, with its fraction cut
        // off. Text such as "9223372036854775808", one past the range, leaves ok false.
        const qint64 n = inner.isString() ? inner.toString().toLongLong(&ok)
                                          : Text::saturatingInteger(inner.toDouble());
        // A number beyond the integers' range is unreadable, so kept as stored, not clipped.
        if (inner.isString() ? !ok : !(std::fabs(inner.toDouble()) < 9223372036854775808.0)) {
            return std::nullopt;
        }
        return Decoded {Kind::Integer, QVariant::fromValue(n)};
    }
    if (tag == QLatin1String("double")) {
        if (inner.isDouble()) {
            return Decoded {Kind::Double, inner.toDouble()};
        }
        bool ok = false;
        const double d = inner.toString().toDouble(&ok);
        return ok ? std::optional(Decoded {Kind::Double, d}) : std::nullopt;
    }
    if (tag == QLatin1String("data") && inner.isString()) {
        // Strict decoding: one bad character makes the whole value unreadable instead of yielding
        // shortened data.
        auto result = QByteArray::fromBase64Encoding(
            inner.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!result) {
            return std::nullopt;
        }
        return Decoded {Kind::Data, *result};
    }
    if (tag == QLatin1String("date") && inner.isString()) {
        QDateTime date = QDateTime::fromString(inner.toString(), Qt::ISODateWithMs);
        if (!date.isValid()) {
            return std::nullopt;
        }
        return Decoded {Kind::Date, date.toUTC()};
    }
    if (tag == QLatin1String("array") && inner.isArray()) {
        QVariantList list;
        for (const QJsonValue &item : inner.toArray()) {
            auto d = decode(item);
            // One unreadable item makes the whole array unreadable, so it is kept as stored rather
            // than loaded with a gap. Dictionaries follow the same rule.
            if (!d) {
                return std::nullopt;
            }
            list.append(d->value);
        }
        return Decoded {Kind::Array, list};
    }
    if (tag == QLatin1String("dictionary") && inner.isObject()) {
        QVariantMap map;
        const QJsonObject o = inner.toObject();
        for (auto it = o.begin(); it != o.end(); ++it) {
            auto d = decode(it.value());
            if (!d) {
                return std::nullopt;
            }
            map.insert(it.key(), d->value);
        }
        return Decoded {Kind::Dictionary, map};
    }
    return std::nullopt;
}

// Boolean reading of stored text: after blanks, a sign and leading zeros, "Y", "T" (either case)
// or a digit 1-9 is true; anything else, the empty text included, is false.
bool textIsTrue(const QString &text)
{
    int i = 0;
    const int n = int(text.size());
    // "YES", " true" and "0012" are true; "no", "-0" and "000" are false.
    while (i < n && text.at(i).isSpace()) {
        ++i;
    }
    if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        ++i;
    }
    while (i < n && text.at(i) == QLatin1Char('0')) {
        ++i;
    }
    if (i >= n) {
        return false;
    }
    const QChar c = text.at(i);
    return c == QLatin1Char('Y') || c == QLatin1Char('y') || c == QLatin1Char('T')
        || c == QLatin1Char('t') || (c >= QLatin1Char('1') && c <= QLatin1Char('9'));
}

// Leading number of a text, like the platform's string-to-number readings.
double leadingNumber(const QString &text, bool integerOnly)
{
    const QString trimmed = text.trimmed();
    int end = 0;
    const int n = int(trimmed.size());
    if (end < n && (trimmed.at(end) == QLatin1Char('+') || trimmed.at(end) == QLatin1Char('-'))) {
        ++end;
    }
    bool seenDot = false;
    while (end < n) {
        const QChar c = trimmed.at(end);
        // Stops at the first character that does not fit: "12.5 kg" gives 12.5, or 12 with
        // integerOnly, and "1e3" gives 1 because exponents are not read.
        if (c.isDigit()) {
            ++end;
        } else if (!integerOnly && !seenDot && c == QLatin1Char('.')) {
            seenDot = true;
            ++end;
        } else {
            break;
        }
    }
    bool ok = false;
    const double value = trimmed.left(end).toDouble(&ok);
    // No digits at all, as in "abc" or a lone "+", gives 0.
    return ok ? value : 0.0;
}

} // namespace

// The one shared instance, created at the first call, which also fixes its path. It is never
// deleted, so its destructor does not run; its last write comes from the aboutToQuit connection,
// which is made only if the application object exists by then.
UserDefaults &UserDefaults::standard()
{
    static UserDefaults *instance
        = new UserDefaults(Paths::configDir() + QStringLiteral("/settings.json"));
    return *instance;
}

UserDefaults::UserDefaults(const QString &filePath, QObject *parent)
    : QObject(parent), path(filePath)
{
    // One thread means one save at a time in the order started, so an older snapshot cannot land
    // on top of a newer one.
    writer.setMaxThreadCount(1);
    writer.setObjectName(QStringLiteral("UserDefaults writer"));
    // Runs without the mutex, as no other thread can know the object yet.
    load();
    if (auto *app = QCoreApplication::instance()) {
        // Every way out of the app passes here; what is set after it is written at once.
        connect(app, &QCoreApplication::aboutToQuit, this, [this] {
            writeThrough = true;
            sync();
        });
    }
}

UserDefaults::~UserDefaults()
{
    // The jobs use this object, so they must end before its members go. The results are then
    // collected without signals, and whatever is still unsaved is written here on the calling
    // thread.
    writer.waitForDone();
    finishWrites(false);
    if (dirty()) {
        const Snapshot current = snapshot();
        const QString error = save(path, current);
        if (error.isEmpty()) {
            writtenGeneration = current.generation;
        }
    }
}

// Fills values and unknown without raising generation, so reading by itself does not count as a
// change to be written.
void UserDefaults::load()
{
    const StoredFile::Contents contents = StoredFile::read(path, StoredFile::settingsCap);
    if (contents.status == StoredFile::Contents::Status::Missing) {
        return;
    }
    if (contents.status == StoredFile::Contents::Status::Unreadable) {
        Log::line(
            QStringLiteral("⚠️ [UserDefaults] Cannot read %1: %2").arg(path, contents.reason));
        return;
    }
    QJsonParseError error {};
    QJsonDocument document;
    if (contents.ok()) {
        document = QJsonDocument::fromJson(contents.bytes, &error);
    }
    // Refused files come here too, with the reason from the read in place of a parse error.
    if (!contents.ok() || error.error != QJsonParseError::NoError || !document.isObject()) {
        // Never overwrite what we cannot read: keep it aside and start with defaults.
        const QString aside = path + QStringLiteral(".corrupt-")
            + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
        // QFile::rename does not replace an existing file, so one set aside under the same name
        // within the same second has to go first.
        QFile::remove(aside);
        const bool moved = QFile::rename(path, aside);
        const QString why = !contents.ok()            ? contents.reason
            : error.error != QJsonParseError::NoError ? error.errorString()
                                                      : QStringLiteral("not an object");
        Log::line(
            QStringLiteral("⚠️ [UserDefaults] Settings file could not be parsed (%1); %2 %3")
                .arg(why,
                    moved ? QStringLiteral("kept aside as")
                          : QStringLiteral("could not move it to"),
                    aside));
        return;
    }
    const QJsonObject root = document.object();
    for (auto it = root.begin(); it != root.end(); ++it) {
        if (auto decoded = decode(it.value())) {
            values.insert(it.key(), Entry {decoded->kind, decoded->value});
        } else {
            // Each key ends up in just one of the two maps; set and remove depend on that.
            unknown.insert(it.key(), it.value());
            Log::line(
                QStringLiteral("⚠️ [UserDefaults] Kept unreadable value of \"%1\" as stored")
                    .arg(it.key()));
        }
    }
}

// Works from its arguments alone, without the mutex, so it can run on the writer thread while the
// settings change. Returns an empty text on success and otherwise the error, which it has also
// logged.
QString UserDefaults::save(const QString &path, const Snapshot &snapshot)
{
    QJsonObject root;
    // The unreadable values go back exactly as they were found. Decoded values are added second
    // and would win if a key were in both.
    for (auto it = snapshot.unknown.begin(); it != snapshot.unknown.end(); ++it) {
        root.insert(it.key(), it.value());
    }
    for (auto it = snapshot.values.begin(); it != snapshot.values.end(); ++it) {
        root.insert(it.key(), encode(it.value().value, it.value().kind));
    }
    const QFileInfo info(path);
    if (!PrivateFiles::ensureDir(info.absolutePath())) {
        const QString error = QStringLiteral("Cannot create %1").arg(info.absolutePath());
        Log::line(QStringLiteral("❌ [UserDefaults] ") + error);
        return error;
    }
    // Writes to a temporary file that replaces the settings only at commit, so a failure before
    // that leaves the old file whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        const QString error = QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
        Log::line(QStringLiteral("❌ [UserDefaults] ") + error);
        return error;
    }
    // Done before the first byte is written, so the contents are not open to others even for a
    // moment.
    PrivateFiles::restrict(file);
    const QByteArray bytes = QJsonDocument(root).toJson(QJsonDocument::Indented);
    // On a full disk the write fails and a commit after it could still put an empty file in
    // the settings' place.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString error = QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
        file.cancelWriting();
        Log::line(QStringLiteral("❌ [UserDefaults] ") + error);
        return error;
    }
    if (!file.commit()) {
        const QString error = QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
        Log::line(QStringLiteral("❌ [UserDefaults] ") + error);
        return error;
    }
    return {};
}

UserDefaults::Snapshot UserDefaults::snapshot() const
{
    QMutexLocker lock(&mutex);
    // Values and generation are copied under one lock, so the number belongs to exactly these
    // values.
    return Snapshot {values, unknown, generation};
}

bool UserDefaults::dirty() const
{
    QMutexLocker lock(&mutex);
    return generation != writtenGeneration;
}

void UserDefaults::changedOnDisk()
{
    // The schedule fields are not guarded by the mutex, so a change made on another thread is
    // passed to the object's own thread first.
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, &UserDefaults::writeLater, Qt::QueuedConnection);
        return;
    }
    writeLater();
}

void UserDefaults::writeLater()
{
    // Once the app is quitting, or without an application object, there is no counting on a timer
    // to fire, so the change is written at once.
    if (writeThrough || !QCoreApplication::instance()) {
        sync();
        return;
    }
    // A clock swapped since (tests install their own) would never run the earlier timer.
    Clock &clock = Clock::shared();
    // The first change starts the delay and later ones join it without extending it: ten changes
    // within one delay lead to one write, holding the last values.
    if (writeScheduled && scheduledOn == &clock) {
        return;
    }
    writeScheduled = true;
    scheduledOn = &clock;
    scheduledTimer = clock.after(writeDelayMs, this, [this, &clock] {
        // A timer left on a clock that is no longer the scheduled one does nothing; sync also
        // clears scheduledOn.
        if (scheduledOn != &clock) {
            return;
        }
        writeScheduled = false;
        startWrite();
    });
}

void UserDefaults::startWrite()
{
    if (!dirty()) {
        return;
    }
    // The snapshot is taken here, on the calling thread, and not when the job gets its turn. If it
    // holds generation 5 and a set then makes 6, the store stays dirty after this write and the
    // timer of that set starts the next one.
    writer.start([this, current = snapshot()] {
        const QString error = save(path, current);
        {
            QMutexLocker lock(&mutex);
            results.append(WriteResult {current.generation, error});
        }
        // The result is already in the list by now; the queued call only reports it. If sync
        // collects it first, this call finds the list empty and emits nothing.
        QMetaObject::invokeMethod(
            this, [this] { finishWrites(true); }, Qt::QueuedConnection);
    });
}

void UserDefaults::finishWrites(bool notify)
{
    QList<WriteResult> finished;
    {
        QMutexLocker lock(&mutex);
        // Swapping empties the shared list under the lock, so each result is reported once.
        finished.swap(results);
        for (const WriteResult &result : finished) {
            if (result.error.isEmpty()) {
                // A failed write leaves the number alone, so the store stays dirty. std::max keeps
                // a result that is collected late from moving it backwards.
                writtenGeneration = std::max(writtenGeneration, result.generation);
            }
        }
    }
    // Emitted after the lock is released: a connected slot may read or set values, which takes the
    // same mutex.
    if (notify) {
        for (const WriteResult &result : finished) {
            emit written(result.error.isEmpty(), result.error);
        }
    }
}

// Blocks until the settings are on disk or the save has failed. After a failure the store stays
// dirty, so another sync tries again.
bool UserDefaults::sync()
{
    // The timer goes too, so a clock in a test counts only timers that still mean something.
    // Only on the clock it was set on: one swapped since may be gone.
    if (writeScheduled && scheduledOn == &Clock::shared()) {
        Clock::shared().cancel(scheduledTimer);
    }
    writeScheduled = false;
    scheduledOn = nullptr;
    // Waiting first lets a running write count: if it saved the latest generation, there is
    // nothing left to do and no second save.
    writer.waitForDone();
    finishWrites(true);
    if (!dirty()) {
        return true;
    }
    const Snapshot current = snapshot();
    const QString error = save(path, current);
    if (error.isEmpty()) {
        QMutexLocker lock(&mutex);
        writtenGeneration = std::max(writtenGeneration, current.generation);
    }
    emit written(error.isEmpty(), error);
    return error.isEmpty();
}

std::optional<UserDefaults::Entry> UserDefaults::entry(const QString &key) const
{
    QMutexLocker lock(&mutex);
    auto it = values.constFind(key);
    if (it == values.constEnd()) {
        return std::nullopt;
    }
    // Returns a copy made under the lock, so callers can use it after another thread has changed
    // the key.
    return *it;
}

// Keys whose stored value could not be decoded count as absent here, in keys() and in all the
// getters.
bool UserDefaults::contains(const QString &key) const
{
    return entry(key).has_value();
}

std::optional<UserDefaults::Kind> UserDefaults::kind(const QString &key) const
{
    if (auto e = entry(key)) {
        return e->kind;
    }
    return std::nullopt;
}

// An absent key gives an invalid QVariant.
QVariant UserDefaults::object(const QString &key) const
{
    if (auto e = entry(key)) {
        return e->value;
    }
    return {};
}

QStringList UserDefaults::keys() const
{
    QMutexLocker lock(&mutex);
    return values.keys();
}

void UserDefaults::set(const QString &key, const QVariant &value)
{
    // Setting an invalid QVariant is the same as removing the key.
    if (!value.isValid()) {
        remove(key);
        return;
    }
    const auto k = kindOf(value);
    // An unsupported type is logged and the earlier value stays as it was.
    if (!k) {
        Log::line(QStringLiteral("❌ [UserDefaults] Cannot store a value of type %1 under \"%2\"")
                      .arg(QString::fromLatin1(value.typeName()), key));
        return;
    }
    {
        QMutexLocker lock(&mutex);
        // The new value takes the place of an unreadable one, which would otherwise be written
        // back with it.
        unknown.remove(key);
        values.insert(key, Entry {*k, normalised(value, *k)});
        ++generation;
    }
    // Emitted outside the lock because a slot that reads the key would otherwise wait for itself.
    // It is sent even when the new value equals the old one.
    emit changed(key);
    changedOnDisk();
}

void UserDefaults::remove(const QString &key)
{
    {
        QMutexLocker lock(&mutex);
        // The second removal runs only when the first found nothing, which is enough as a key is
        // never in both maps.
        const bool had = values.remove(key) > 0 || unknown.remove(key) > 0;
        if (!had) {
            return;
        }
        ++generation;
    }
    emit changed(key);
    changedOnDisk();
}

std::optional<bool> UserDefaults::boolValue(const QString &key) const
{
    auto e = entry(key);
    if (!e) {
        return std::nullopt;
    }
    if (e->kind == Kind::Bool) {
        return e->value.toBool();
    }
    if (e->kind == Kind::Integer) {
        const qint64 n = e->value.toLongLong();
        // 0 and 1 pass as Booleans. An integer 2 or the text "YES" gives nothing here, though
        // boolForKey reads both as true.
        if (n == 0 || n == 1) {
            return n == 1;
        }
    }
    return std::nullopt;
}

// Text is not parsed here, unlike in doubleForKey. Integers beyond 2^53 may be rounded to the
// nearest double.
std::optional<double> UserDefaults::numberValue(const QString &key) const
{
    auto e = entry(key);
    if (!e) {
        return std::nullopt;
    }
    switch (e->kind) {
    case Kind::Bool:
        return e->value.toBool() ? 1.0 : 0.0;
    case Kind::Integer:
        return double(e->value.toLongLong());
    case Kind::Double:
        return e->value.toDouble();
    default:
        return std::nullopt;
    }
}

std::optional<qint64> UserDefaults::integerValue(const QString &key) const
{
    auto e = entry(key);
    if (!e) {
        return std::nullopt;
    }
    switch (e->kind) {
    case Kind::Bool:
        return e->value.toBool() ? 1 : 0;
    case Kind::Integer:
        return e->value.toLongLong();
    // 3.0 gives 3, while 3.5 gives nothing; integerForKey would cut it to 3.
    case Kind::Double: {
        const double d = e->value.toDouble();
        // Whole, and one a qint64 holds (2^63 is exact as a double).
        if (d == std::trunc(d) && std::fabs(d) < 9223372036854775808.0) {
            return qint64(d);
        }
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

// Defines one getter per use: it answers only when the stored kind is exactly the one named, so a
// missing key and a value of another kind both give nothing.
#define TAVRIN_STRICT_READ(Name, KindValue, Type, Convert)                                         \
    std::optional<Type> UserDefaults::Name(const QString &key) const                               \
    {                                                                                              \
        auto e = entry(key);                                                                       \
        if (!e || e->kind != KindValue) {                                                          \
            return std::nullopt;                                                                   \
        }                                                                                          \
        return e->value.Convert();                                                                 \
    }

TAVRIN_STRICT_READ(stringValue, Kind::String, QString, toString)
TAVRIN_STRICT_READ(dataValue, Kind::Data, QByteArray, toByteArray)
TAVRIN_STRICT_READ(dateValue, Kind::Date, QDateTime, toDateTime)
TAVRIN_STRICT_READ(arrayValue, Kind::Array, QVariantList, toList)
TAVRIN_STRICT_READ(dictionaryValue, Kind::Dictionary, QVariantMap, toMap)
#undef TAVRIN_STRICT_READ

bool UserDefaults::boolForKey(const QString &key) const
{
    // Never fails: a missing key, data, dates and containers read as false. Any number other than
    // zero is true, 0.5 included.
    auto e = entry(key);
    if (!e) {
        return false;
    }
    switch (e->kind) {
    case Kind::Bool:
        return e->value.toBool();
    case Kind::Integer:
        return e->value.toLongLong() != 0;
    case Kind::Double:
        return e->value.toDouble() != 0.0;
    case Kind::String:
        return textIsTrue(e->value.toString());
    default:
        return false;
    }
}

qint64 UserDefaults::integerForKey(const QString &key) const
{
    auto e = entry(key);
    if (!e) {
        return 0;
    }
    switch (e->kind) {
    case Kind::Bool:
        return e->value.toBool() ? 1 : 0;
    case Kind::Integer:
        return e->value.toLongLong();
    case Kind::Double: {
        const double d = e->value.toDouble();
        // The fraction is cut towards zero, so -2.9 gives -2. A finite value such as 1e300 is held
        // at the largest qint64, while infinity and not-a-number give 0.
        return std::isfinite(d) ? Text::saturatingInteger(d) : 0;
    }
    case Kind::String:
        // "42 items" gives 42 and "3.9" gives 3. Digits beyond the range end at the limit of
        // qint64.
        return Text::saturatingInteger(leadingNumber(e->value.toString(), true));
    default:
        return 0;
    }
}

double UserDefaults::doubleForKey(const QString &key) const
{
    auto e = entry(key);
    if (!e) {
        return 0.0;
    }
    switch (e->kind) {
    case Kind::Bool:
        return e->value.toBool() ? 1.0 : 0.0;
    case Kind::Integer:
        return double(e->value.toLongLong());
    case Kind::Double:
        return e->value.toDouble();
    case Kind::String:
        // Unlike the integer reading this accepts one decimal point: "1.2.3" gives 1.2.
        return leadingNumber(e->value.toString(), false);
    default:
        return 0.0;
    }
}

std::optional<QString> UserDefaults::stringForKey(const QString &key) const
{
    auto e = entry(key);
    if (!e) {
        return std::nullopt;
    }
    switch (e->kind) {
    case Kind::String:
        return e->value.toString();
    case Kind::Integer:
        return QString::number(e->value.toLongLong());
    case Kind::Double:
        // QString::number gives six significant digits by default, so 3.14159265 reads as
        // "3.14159".
        return QString::number(e->value.toDouble());
    // Booleans have no text form here, nor do data, dates and containers: they give nothing, as a
    // missing key does.
    default:
        return std::nullopt;
    }
}
