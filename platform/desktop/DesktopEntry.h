#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

// One parsed XDG desktop entry file: the keys of its [Desktop Entry] group, with localised
// strings resolved for one locale.
class DesktopEntry
{
public:
    // Reads and parses the file. Returns none (with the reason in error) when the file cannot be
    // read, is not valid UTF-8, has no [Desktop Entry] group, or lacks Type or Name.
    static std::optional<DesktopEntry> load(
        const QString &path, const QString &locale, QString *error = nullptr);
    static std::optional<DesktopEntry> parse(
        const QByteArray &contents, const QString &locale, QString *error = nullptr);

    // The locale whose Name[xx] is read: LC_ALL, then LC_MESSAGES, then LANG ("de_DE.UTF-8@euro"),
    // falling back on the system locale's name.
    static QString messagesLocale();

    // Raw value of a key (escapes resolved), or empty.
    QString value(const QString &key) const;
    bool contains(const QString &key) const { return values.contains(key); }
    // The key's value in the locale (lang_COUNTRY@MODIFIER, lang_COUNTRY, lang@MODIFIER, lang),
    // else its plain value.
    QString localizedValue(const QString &key) const;
    // A string list value split at unescaped ';', empty items dropped.
    QStringList listValue(const QString &key) const;
    // "true" is true; anything else (including absence) is false.
    bool boolValue(const QString &key) const;

    QString type() const { return value(QStringLiteral("Type")); }
    QString name() const { return localizedValue(QStringLiteral("Name")); }
    QString icon() const { return value(QStringLiteral("Icon")); }
    QStringList categories() const { return listValue(QStringLiteral("Categories")); }

private:
    QHash<QString, QString> values;
    QString locale;
};
