#pragma once

#include "platform/core/Clock.h"

#include <QDateTime>
#include <QJsonValue>
#include <QMutex>
#include <QObject>
#include <QThreadPool>
#include <QVariant>

#include <optional>

// The app's settings domain: one typed JSON document. Values and changed() are immediate; the
// file is rewritten atomically off the GUI thread once changes have settled for writeDelayMs on
// the app's Clock, and at once by sync(), at quit and on destruction. Each value keeps its kind,
// so typed reads can tell a Boolean from the string "false".
class UserDefaults : public QObject
{
    Q_OBJECT
public:
    enum class Kind { Bool, Integer, Double, String, Data, Date, Array, Dictionary };

    // $XDG_CONFIG_HOME/Zundra/settings.json
    static UserDefaults &standard();

    explicit UserDefaults(const QString &filePath, QObject *parent = nullptr);
    ~UserDefaults() override;

    QString filePath() const { return path; }

    bool contains(const QString &key) const;
    std::optional<Kind> kind(const QString &key) const;
    // The stored value as bool, qint64, double, QString, QByteArray, QDateTime (UTC),
    // QVariantList or QVariantMap; invalid when absent.
    QVariant object(const QString &key) const;
    QStringList keys() const;

    // Stores value; its kind follows the QVariant's type (integers of every width are Integer,
    // QJsonDocument/QJsonObject/QJsonArray are stored as Data holding compact JSON).
    // An invalid QVariant removes the key.
    void set(const QString &key, const QVariant &value);
    void remove(const QString &key);

    // Strict reads: a value only when the stored kind fits, else none.
    // A Boolean is a stored Bool, or an Integer 0 or 1 (how a stored number bridges to a Boolean).
    std::optional<bool> boolValue(const QString &key) const;
    // A number is a stored Integer, Double or Bool.
    std::optional<double> numberValue(const QString &key) const;
    std::optional<qint64> integerValue(const QString &key) const;
    std::optional<QString> stringValue(const QString &key) const;
    std::optional<QByteArray> dataValue(const QString &key) const;
    std::optional<QDateTime> dateValue(const QString &key) const;
    std::optional<QVariantList> arrayValue(const QString &key) const;
    std::optional<QVariantMap> dictionaryValue(const QString &key) const;

    // Converting reads with the platform's rules: numbers are true when non-zero, strings when
    // they start with Y, y, T, t or a digit 1–9 (after spaces, a sign and zeros); absent is false.
    bool boolForKey(const QString &key) const;
    // Numbers (truncated) and strings with a leading integer; else 0.
    qint64 integerForKey(const QString &key) const;
    // Numbers and strings with a leading number; else 0.
    double doubleForKey(const QString &key) const;
    // Strings, and numbers as text; else none.
    std::optional<QString> stringForKey(const QString &key) const;

    // Writes pending changes now on the calling thread, after a write already under way;
    // returns false (and logs) when the file cannot be written.
    bool sync();

    // A text editor sets per keystroke; the whole file is written once the typing pauses.
    static constexpr qint64 writeDelayMs = 250;

signals:
    void changed(const QString &key);
    // After each write of the file; on failure, message says why (it is logged too).
    void written(bool ok, const QString &message);

private:
    struct Entry
    {
        Kind kind;
        QVariant value;
    };
    struct Snapshot
    {
        QMap<QString, Entry> values;
        QMap<QString, QJsonValue> unknown;
        quint64 generation = 0;
    };
    struct WriteResult
    {
        quint64 generation;
        QString error;
    };
    void load();
    // Returns why the file could not be written, or empty.
    static QString save(const QString &path, const Snapshot &snapshot);
    Snapshot snapshot() const;
    std::optional<Entry> entry(const QString &key) const;
    void changedOnDisk();
    void writeLater();
    void startWrite();
    void finishWrites(bool notify);
    bool dirty() const;

    QString path;
    mutable QMutex mutex;
    QMap<QString, Entry> values;
    // Entries of a kind this build does not know, written back untouched.
    QMap<QString, QJsonValue> unknown;
    // Bumped by every change; the file holds writtenGeneration.
    quint64 generation = 0;
    quint64 writtenGeneration = 0;
    QList<WriteResult> results;
    // The object's thread only.
    bool writeScheduled = false;
    const void *scheduledOn = nullptr;
    Clock::TimerId scheduledTimer = 0;
    bool writeThrough = false;
    // One thread, so writes land in the order they were taken.
    QThreadPool writer;
};
