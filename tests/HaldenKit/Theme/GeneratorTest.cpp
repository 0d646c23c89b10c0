/*
 * Runs the token generator as a separate Python process on a temporary copy of the real data. The
 * good case expects exit code 0 and generated sources; the other cases each damage one data file
 * first and expect a message that names the place and the fault, with no output folder left. The
 * helpers edit the files as lists of lines, so line numbers in the messages can be worked out from
 * the edit itself.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Splitting at every line break keeps the empty last piece after a final newline, so writeLines
// puts back the same text when nothing was changed.
QStringList readLines(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QString::fromUtf8(file.readAll()).split('\n');
}

// Returns void because ASSERT needs that. The file is closed when the function ends, before the
// generator reads it.
void writeLines(const QString &path, const QStringList &lines)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(lines.join('\n').toUtf8());
}

// Finds the first line with the prefix and returns its number counted from 1, as the messages do;
// the list index is one less. Without a match the result is -1, so callers must pass a prefix that
// the data has.
int lineOf(const QStringList &lines, const QString &prefix)
{
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].startsWith(prefix)) {
            return i + 1;
        }
    }
    return -1;
}

// What the tests judge a run by: the exit code and all that was written to standard error.
struct GeneratorRun
{
    int exitCode;
    QString errors;
};

// Copies the real data to a temporary folder, lets `mutate` break one file, runs the generator.
GeneratorRun generate(
    const QTemporaryDir &dir, const QString &file, const std::function<void(QStringList &)> &mutate)
{
    const QString data = dir.filePath("data");
    QDir().mkpath(data);
    for (const char *name : {"tokens.schema", "themes.tsv", "palette.tsv", "scales.tsv"}) {
        // QFile::copy doesn't overwrite, which is no hindrance here because each call gets a fresh
        // temporary folder.
        QFile::copy(QStringLiteral(TOKEN_DATA_DIR "/") + name, data + "/" + name);
    }
    // With no mutate function the data stays as copied and the file name is not used.
    if (mutate) {
        QStringList lines = readLines(data + "/" + file);
        mutate(lines);
        writeLines(data + "/" + file, lines);
    }
    QProcess process;
    process.start(QStringLiteral(PYTHON_EXECUTABLE),
        {QStringLiteral(TOKEN_GENERATOR), data, dir.filePath("out")});
    // Allows a minute; the exit code below means something only once the process has ended.
    EXPECT_TRUE(process.waitForFinished(60000));
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardError())};
}

QString replaceCell(QStringList &lines, const QString &token, int column, const QString &cell)
{
    // The tab ends the name, so a longer token that starts with the same letters doesn't match.
    const int line = lineOf(lines, token + "\t");
    QStringList cells = lines[line - 1].split('\t');
    // Cell 0 holds the token name, so the columns to replace start at 1.
    cells[column] = cell;
    lines[line - 1] = cells.join('\t');
    // The returned place always names palette.tsv, so this helper suits that file alone.
    return QStringLiteral("palette.tsv:%1:").arg(line);
}

} // namespace

TEST(TokenGenerator, WritesEveryThemeFromTheRealData)
{
    QTemporaryDir dir;
    const GeneratorRun run = generate(dir, {}, {});
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_TRUE(
        QFile::exists(dir.filePath("out/HaldenKit/Theme/Generated/Themes/ThemeDarkMintgrove.cpp")));
    EXPECT_TRUE(
        QFile::exists(dir.filePath("out/HaldenKit/Theme/Generated/PrimerComponentTokens.h")));
}

TEST(TokenGenerator, RejectsBrokenDataNamingThePlace)
{
    struct Case
    {
        const char *name;
        const char *file;
        // Breaks the lines and returns the place the message must name.
        std::function<QString(QStringList &)> breakIt;
        const char *message;
    };
    // A missing token has no line of its own, so those messages carry just the file name, while
    // the other faults are placed by line number. The malformed colour has five digits, which the
    // generator must refuse although Color::fromHex reads such a string as black.
    const Case cases[] = {
        {"missing token", "palette.tsv",
            [](QStringList &lines) {
                lines.removeAt(lineOf(lines, "fgColor.link\t") - 1);
                return QStringLiteral("palette.tsv: error:");
            },
            "missing token fgColor.link"},
        {"duplicate token", "palette.tsv",
            [](QStringList &lines) {
                // The copy goes to the end of the list, so the list's new size is the number of
                // the repeated line.
                lines.append(lines[lineOf(lines, "fgColor.default\t") - 1]);
                return QStringLiteral("palette.tsv:%1:").arg(lines.size());
            },
            "duplicate token fgColor.default"},
        {"unknown token", "palette.tsv",
            [](QStringList &lines) {
                const int line = lineOf(lines, "fgColor.muted\t");
                // Misspelling the name also leaves the right token missing; the message about the
                // unknown name, with its line, must appear all the same.
                lines[line - 1].replace("fgColor.muted", "fgColor.mutd");
                return QStringLiteral("palette.tsv:%1:").arg(line);
            },
            "unknown token fgColor.mutd"},
        {"unresolved reference", "palette.tsv",
            [](QStringList &lines) {
                return replaceCell(
                    lines, "components.button.default.fgColor.rest", 4, "=control.fgColor.rst");
            },
            "unresolved reference 'control.fgColor.rst'"},
        {"opacity on a faded colour", "palette.tsv",
            [](QStringList &lines) {
                return replaceCell(lines, "components.button.primary.fgColor.disabled", 9,
                    "=borderColor.muted@0.5");
            },
            "opacity 0.5 applied to 'borderColor.muted', which is not an opaque colour"},
        {"opacity on clear", "palette.tsv",
            [](QStringList &lines) {
                return replaceCell(
                    lines, "components.button.primary.fgColor.disabled", 3, "=fgColor.done@0.5");
            },
            "not an opaque colour"},
        {"reference cycle", "palette.tsv",
            [](QStringList &lines) {
                // Two cells of one column now refer to each other. The place returned by the first
                // call is dropped, as the message is expected at the fgColor.neutral line.
                replaceCell(lines, "fgColor.muted", 1, "=fgColor.neutral");
                return replaceCell(lines, "fgColor.neutral", 1, "=fgColor.muted");
            },
            "reference cycle"},
        {"malformed colour", "palette.tsv",
            [](QStringList &lines) { return replaceCell(lines, "fgColor.default", 3, "#1f232"); },
            "bad colour '#1f232'"},
        {"missing shadow layer part", "palette.tsv",
            [](QStringList &lines) {
                // Takes out just the geometry row of the second layer, so the layer is left
                // incomplete, not absent.
                lines.removeAt(lineOf(lines, "shadow.floating.large#2.geometry\t") - 1);
                return QStringLiteral("palette.tsv: error:");
            },
            "missing token shadow.floating.large#2.geometry"},
        {"missing scale value", "scales.tsv",
            [](QStringList &lines) {
                lines.removeAt(lineOf(lines, "size.borderRadius.full\t") - 1);
                return QStringLiteral("scales.tsv: error:");
            },
            "missing token size.borderRadius.full"},
        {"unknown record type", "tokens.schema",
            [](QStringList &lines) {
                // The leading blanks belong to the prefix, because the schema line is indented.
                const int line = lineOf(lines, "    avatar AvatarTokens");
                lines[line - 1] = "    avatar AvatarTokenz";
                return QStringLiteral("tokens.schema:%1:").arg(line);
            },
            "unknown type AvatarTokenz"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        QString place;
        // The lambda fills in place while generate() runs, so place may be read only after this
        // call.
        const GeneratorRun run = generate(dir, QString::fromLatin1(c.file),
            [&](QStringList &lines) { place = c.breakIt(lines); });
        // Python also exits with 1 on an uncaught exception, so it takes the two text checks below
        // to show that the fault was really recognised.
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.errors.contains(place))
            << run.errors.toStdString() << "\nwanted " << place.toStdString();
        EXPECT_TRUE(run.errors.contains(QString::fromLatin1(c.message)))
            << run.errors.toStdString();
        // The folder must not exist at all, which means that the data is checked in full before
        // anything is written.
        EXPECT_FALSE(QDir(dir.filePath("out")).exists()) << "nothing written on failure";
    }
}
