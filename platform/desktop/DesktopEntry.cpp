/*
 * Parses a desktop entry into a table of raw strings and answers lookups from it. load reads the
 * file under a size limit and hands the bytes to parse, which gives up at the first rule broken
 * and names it in error. The table keeps values as written, with backslashes in place; escapes are
 * resolved at each lookup, because listValue must still tell an escaped semicolon from a
 * separator. The locale given at parse time is stored too and decides which translated key
 * localizedValue picks.
 */
#include "platform/desktop/DesktopEntry.h"

#include "platform/core/StoredFile.h"

#include <QFile>
#include <QLocale>
#include <QStringDecoder>

namespace {
const QString mainGroup = QStringLiteral("Desktop Entry");

// One pass from left to right, so a character made by one escape never starts another: two
// backslashes followed by n give a backslash and the letter n, not a line break.
QString unescape(QStringView raw)
{
    QString out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw[i];
        // A backslash at the very end has nothing to escape and is copied; this test also keeps
        // the read of the next character inside the string.
        if (c != QLatin1Char('\\') || i + 1 == raw.size()) {
            out += c;
            continue;
        }
        const QChar next = raw[++i];
        switch (next.unicode()) {
        case 's':
            out += QLatin1Char(' ');
            break;
        case 'n':
            out += QLatin1Char('\n');
            break;
        case 't':
            out += QLatin1Char('\t');
            break;
        case 'r':
            out += QLatin1Char('\r');
            break;
        case '\\':
            out += QLatin1Char('\\');
            break;
        default:
            // "\;" stays escaped until a list is split; other unknown escapes are kept as written.
            out += QLatin1Char('\\');
            out += next;
        }
    }
    return out;
}

// Locale keys to try, most specific first: lang_COUNTRY@MODIFIER, lang_COUNTRY, lang@MODIFIER,
// lang.
QStringList localeCandidates(const QString &locale)
{
    QString rest = locale;
    QString modifier;
    // The modifier is taken first because it follows the encoding: "de_DE.UTF-8@euro" gives "euro"
    // and leaves "de_DE.UTF-8". Cutting at the dot first would throw the modifier away.
    if (const qsizetype at = rest.indexOf(QLatin1Char('@')); at >= 0) {
        modifier = rest.mid(at + 1);
        rest.truncate(at);
    }
    if (const qsizetype dot = rest.indexOf(QLatin1Char('.')); dot >= 0) {
        rest.truncate(dot);
    }
    QString lang = rest;
    QString country;
    if (const qsizetype us = rest.indexOf(QLatin1Char('_')); us >= 0) {
        lang = rest.left(us);
        country = rest.mid(us + 1);
    }
    QStringList out;
    // These locales mean untranslated text, so the list stays empty and localizedValue goes
    // straight to the plain key. "C.UTF-8" ends up here too, its encoding being gone by now.
    if (lang.isEmpty() || lang == QLatin1String("C") || lang == QLatin1String("POSIX")) {
        return out;
    }
    // For "de_DE.UTF-8@euro" the list becomes de_DE@euro, de_DE, de@euro, de; for "de" it is just
    // de.
    if (!country.isEmpty() && !modifier.isEmpty()) {
        out << lang + QLatin1Char('_') + country + QLatin1Char('@') + modifier;
    }
    if (!country.isEmpty()) {
        out << lang + QLatin1Char('_') + country;
    }
    if (!modifier.isEmpty()) {
        out << lang + QLatin1Char('@') + modifier;
    }
    out << lang;
    return out;
}

void fail(QString *error, const QString &reason)
{
    if (error) {
        *error = reason;
    }
}
} // namespace

std::optional<DesktopEntry> DesktopEntry::load(
    const QString &path, const QString &locale, QString *error)
{
    // Desktop files are small; a huge one, a device or a pipe is not a desktop entry.
    const StoredFile::Contents contents = StoredFile::read(path, StoredFile::mebibyte);
    if (!contents.ok()) {
        fail(error,
            contents.status == StoredFile::Contents::Status::Missing
                ? QStringLiteral("no such file")
                : contents.reason);
        return std::nullopt;
    }
    return parse(contents.bytes, locale, error);
}

std::optional<DesktopEntry> DesktopEntry::parse(
    const QByteArray &contents, const QString &locale, QString *error)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Decoding happens in this conversion to QString, so hasError has a meaning only after it. The
    // stateless decoder also counts a sequence cut off at the end as an error instead of waiting
    // for more bytes.
    const QString text = decoder.decode(contents);
    if (decoder.hasError()) {
        fail(error, QStringLiteral("not valid UTF-8"));
        return std::nullopt;
    }
    DesktopEntry entry;
    entry.locale = locale;
    bool inMain = false;
    bool sawMain = false;
    // The lines are views into text, which therefore has to outlive the loop; only what goes into
    // the table is copied.
    const auto lines = QStringView(text).split(QLatin1Char('\n'));
    for (QStringView line : lines) {
        // Trimming also removes the carriage return of files with CRLF line ends.
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) {
            continue;
        }
        if (line.startsWith(QLatin1Char('['))) {
            if (!line.endsWith(QLatin1Char(']'))) {
                fail(error, QStringLiteral("malformed group header"));
                return std::nullopt;
            }
            const QStringView group = line.mid(1, line.size() - 2);
            // Set anew at each header, so keys count only until the next group starts.
            inMain = group == mainGroup;
            // Only the main group is refused when it comes twice; other groups may repeat.
            if (inMain && sawMain) {
                fail(error, QStringLiteral("duplicate [Desktop Entry] group"));
                return std::nullopt;
            }
            sawMain = sawMain || inMain;
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Covers both a line without '=' (-1) and one with an empty key (0). The test comes before
        // the group check, so a malformed line in any group rejects the file.
        if (eq <= 0) {
            fail(error, QStringLiteral("malformed line"));
            return std::nullopt;
        }
        if (!sawMain) {
            fail(error, QStringLiteral("key before the [Desktop Entry] group"));
            return std::nullopt;
        }
        // Keys of later groups are dropped, or their own Name or Exec could be mistaken for the
        // entry's.
        if (!inMain) {
            continue;
        }
        const QString key = line.left(eq).trimmed().toString();
        // The first occurrence of a key wins, as in other readers.
        if (!entry.values.contains(key)) {
            // The split is at the first '=', so "Exec=env A=b prog" stores "env A=b prog".
            // Translated keys keep their brackets, as in "Name[de]", which is the form
            // localizedValue looks up.
            entry.values.insert(key, line.mid(eq + 1).trimmed().toString());
        }
    }
    if (!sawMain) {
        fail(error, QStringLiteral("no [Desktop Entry] group"));
        return std::nullopt;
    }
    if (entry.type().isEmpty()) {
        fail(error, QStringLiteral("no Type"));
        return std::nullopt;
    }
    // The plain key is required: a file with only Name[de] is refused, which leaves localizedValue
    // a Name to fall back on.
    if (entry.value(QStringLiteral("Name")).isEmpty()) {
        fail(error, QStringLiteral("no Name"));
        return std::nullopt;
    }
    return entry;
}

QString DesktopEntry::messagesLocale()
{
    for (const char *variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        // A variable that is set but empty counts as unset, and the next one is tried.
        const QString value = qEnvironmentVariable(variable);
        if (!value.isEmpty()) {
            return value;
        }
    }
    return QLocale::system().name();
}

QString DesktopEntry::value(const QString &key) const
{
    QString out = unescape(values.value(key));
    out.replace(QStringLiteral("\\;"), QStringLiteral(";"));
    return out;
}

// With locale "de_DE.UTF-8" and key Name this tries Name[de_DE], then Name[de], then Name.
QString DesktopEntry::localizedValue(const QString &key) const
{
    for (const QString &candidate : localeCandidates(locale)) {
        const QString localized = key + QLatin1Char('[') + candidate + QLatin1Char(']');
        if (values.contains(localized)) {
            QString out = unescape(values.value(localized));
            out.replace(QStringLiteral("\\;"), QStringLiteral(";"));
            // An empty translation does not win; the search goes on to the next, less specific
            // candidate.
            if (!out.isEmpty()) {
                return out;
            }
        }
    }
    return value(key);
}

QStringList DesktopEntry::listValue(const QString &key) const
{
    // The split works on the raw text, since after unescaping a separator and an escaped semicolon
    // would be harder to tell apart.
    const QString raw = values.value(key);
    QStringList out;
    QString current;
    auto flush = [&] {
        QString item = unescape(current);
        item.replace(QStringLiteral("\\;"), QStringLiteral(";"));
        if (!item.isEmpty()) {
            out << item;
        }
        current.clear();
    };
    for (qsizetype i = 0; i < raw.size(); ++i) {
        // A backslash and the character after it are kept as a pair, so an escaped semicolon never
        // reaches the separator test. "a\;b;c;" gives the two items "a;b" and "c".
        if (raw[i] == QLatin1Char('\\') && i + 1 < raw.size()) {
            current += raw[i];
            current += raw[++i];
        } else if (raw[i] == QLatin1Char(';')) {
            flush();
        } else {
            current += raw[i];
        }
    }
    // Stores a last item that has no closing semicolon; after a closing one, current is empty and
    // nothing is added.
    flush();
    return out;
}

bool DesktopEntry::boolValue(const QString &key) const
{
    // Compares the raw text exactly, so "True" and "1" are false.
    return values.value(key) == QLatin1String("true");
}
