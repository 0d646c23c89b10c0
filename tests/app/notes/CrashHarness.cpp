#include "CrashHarness.h"

#include "app/notes/storage/NotesText.h"
#include "app/notes/storage/WorkspaceIndex.h"

#include <QDir>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>
#include <QTimeZone>

#include <cstdio>
#include <unistd.h>

namespace {
// Lines of the protocol start with this; log lines of the storage share the same stream.
const QByteArray marker = "@@ ";

// Version k of a note: its title names k, and its blocks can be checked against k alone.
QString titleFor(qint64 k)
{
    return QStringLiteral("Crash note v%1").arg(k);
}

int blockCountFor(qint64 k)
{
    return k == 0 ? 0 : int(1 + k % 5);
}

QString blockTextFor(qint64 k, int j)
{
    const int filler = int((k * 7919 + j * 104729) % 24000);
    return QStringLiteral("v%1:%2:").arg(k).arg(j) + QString(filler, QLatin1Char('a' + j));
}

QList<Block> blocksFor(qint64 k)
{
    const QDateTime at(QDate(2024, 5, 1), QTime(12, 0), QTimeZone::utc());
    QList<Block> blocks;
    for (int j = 0; j < blockCountFor(k); ++j) {
        blocks.append(Block {
            QUuid::createUuid(), BlockType::text, BlockContent::text(blockTextFor(k, j)), at, at});
    }
    return blocks;
}

// k when the state is exactly some version's content, else nothing.
std::optional<qint64> versionOf(const DocumentState &state)
{
    if (!state.title.startsWith(QStringLiteral("Crash note v"))) {
        return std::nullopt;
    }
    bool ok = false;
    const qint64 k = state.title.mid(12).toLongLong(&ok);
    if (!ok || state.blocks.size() != blockCountFor(k)) {
        return std::nullopt;
    }
    for (int j = 0; j < state.blocks.size(); ++j) {
        if (state.blocks[j].content.textValue() != blockTextFor(k, j)) {
            return std::nullopt;
        }
    }
    return k;
}

void say(const QString &line)
{
    const QByteArray bytes = marker + line.toUtf8() + '\n';
    // One write per line, short enough to reach the pipe whole.
    [[maybe_unused]] const ssize_t written
        = ::write(STDOUT_FILENO, bytes.constData(), bytes.size());
}

QString integrity(const QString &path)
{
    try {
        SQLiteDatabase db(path);
        return db.queryScalarText(QStringLiteral("PRAGMA integrity_check")).value_or("(none)");
    } catch (const NotesError &error) {
        return error.description();
    }
}

struct Expected
{
    qint64 acked = 0;
    std::optional<qint64> pending;
    bool deleting = false;
};
} // namespace

int CrashHarness::childMain(const QString &baseFolder, quint32 seed)
{
    QRandomGenerator random(seed);
    try {
        WorkspaceIndex index(baseFolder);
        QHash<QUuid, qint64> versions;
        for (const DocumentMeta &meta : index.listDocuments()) {
            auto store = index.openDocument(meta.id);
            versions.insert(meta.id, versionOf(store->loadDocument()).value_or(0));
        }
        say(QStringLiteral("R"));
        for (;;) {
            const int roll = int(random.bounded(100));
            if (versions.size() < 2 || roll < 4) {
                say(QStringLiteral("c"));
                const DocumentMeta meta = index.createDocument(titleFor(0));
                versions.insert(meta.id, 0);
                say(QStringLiteral("C ") + NotesText::formatUUID(meta.id));
                continue;
            }
            const QList<QUuid> ids = versions.keys();
            const QUuid id = ids[int(random.bounded(ids.size()))];
            if (roll < 7 && versions.size() > 3) {
                say(QStringLiteral("d ") + NotesText::formatUUID(id));
                index.deleteDocument(id);
                versions.remove(id);
                say(QStringLiteral("D ") + NotesText::formatUUID(id));
                continue;
            }
            const qint64 k = versions.value(id) + 1;
            auto store = index.openDocument(id);
            if (roll < 10) {
                store->saveBlob(QUuid::createUuid(), QByteArray(int(random.bounded(200'000)), 'b'),
                    QStringLiteral("application/octet-stream"), QStringLiteral("blob.bin"));
            }
            say(QStringLiteral("s %1 %2").arg(NotesText::formatUUID(id)).arg(k));
            if (roll < 25) {
                store->createCheckpoint(titleFor(k), blocksFor(k));
            } else {
                store->saveWorkingState(titleFor(k), blocksFor(k));
            }
            versions.insert(id, k);
            say(QStringLiteral("S %1 %2").arg(NotesText::formatUUID(id)).arg(k));
        }
    } catch (const NotesError &error) {
        std::fprintf(stderr, "crash saver failed: %s\n", error.what());
        return 1;
    }
}

CrashHarness::Report CrashHarness::run(const QString &program, const QStringList &arguments,
    const QString &baseFolder, int kills, quint32 seed)
{
    Report report;
    QRandomGenerator random(seed);
    QHash<QUuid, Expected> expected;
    {
        WorkspaceIndex index(baseFolder);
        for (int i = 0; i < 3; ++i) {
            expected.insert(index.createDocument(titleFor(0)).id, Expected {});
        }
    }

    const auto journals = [&] {
        QStringList found;
        for (const QString &folder : {baseFolder, baseFolder + QStringLiteral("/documents")}) {
            for (const QString &name :
                QDir(folder).entryList({QStringLiteral("*-journal")}, QDir::Files)) {
                found.append(folder + QLatin1Char('/') + name);
            }
        }
        return found;
    };
    // A run whose kills all fell between transactions proves nothing about recovery, so it
    // goes on, within bounds, until one lands inside.
    for (int round = 0; round < kills || (report.killsMidTransaction == 0 && round < kills * 4);
         ++round) {
        // Notes that were never listed keep their journals; only new ones count.
        const QStringList journalsBefore = journals();
        QProcess child;
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(
            program, arguments + QStringList {baseFolder, QString::number(random.generate())});
        if (!child.waitForStarted(10'000)) {
            report.problems.append(QStringLiteral("child did not start: ") + child.errorString());
            break;
        }
        // Sometimes during start-up, mostly in the saving loop.
        QByteArray output;
        const bool early = random.bounded(10) == 0;
        // Every fifth kill comes after an acknowledged save, so some always exist to check,
        // however slowly a loaded machine lets the saver run.
        const bool afterASave = !early && round % 5 == 4;
        // Every fifth, offset, is aimed at a save that has begun and not yet returned.
        const bool midSave = !early && round % 5 == 2;
        const auto lastLineStartsSave = [&] {
            const qsizetype end = output.endsWith('\n') ? output.size() - 1 : -1;
            if (end < 0) {
                return false;
            }
            const qsizetype start = output.lastIndexOf('\n', end - 1) + 1;
            return output.mid(start, end - start).startsWith(marker + "s ");
        };
        const auto ready = [&] {
            return output.contains(marker + "R\n")
                && (!afterASave || output.contains(marker + "S "))
                && (!midSave || lastLineStartsSave());
        };
        while (!early && !ready()) {
            if (!child.waitForReadyRead(10'000)) {
                break;
            }
            output += child.readAllStandardOutput();
        }
        if (!midSave) {
            QThread::usleep(early ? random.bounded(20'000) : 1000 + random.bounded(40'000));
        }
        child.kill();
        child.waitForFinished(10'000);
        output += child.readAllStandardOutput();
        if (child.exitStatus() != QProcess::CrashExit) {
            report.problems.append(QStringLiteral("child ended by itself: ")
                + QString::fromUtf8(child.readAllStandardError()));
            break;
        }
        ++report.kills;

        for (const QByteArray &line : output.split('\n')) {
            if (!line.startsWith(marker)) {
                continue;
            }
            const QList<QByteArray> parts = line.mid(marker.size()).split(' ');
            const QString what = QString::fromLatin1(parts[0]);
            const auto id = parts.size() > 1 ? NotesText::parseUUID(QString::fromLatin1(parts[1]))
                                             : std::nullopt;
            if (what == "C" && id) {
                expected.insert(*id, Expected {});
            } else if (what == "d" && id) {
                expected[*id].deleting = true;
            } else if (what == "D" && id) {
                expected.remove(*id);
            } else if ((what == "s" || what == "S") && id && parts.size() > 2) {
                const qint64 k = parts[2].toLongLong();
                if (what == "s") {
                    expected[*id].pending = k;
                } else {
                    expected[*id].acked = k;
                    expected[*id].pending.reset();
                    ++report.savesAcknowledged;
                }
            }
        }

        const auto problem = [&](int &counter, const QString &text) {
            ++counter;
            report.problems.append(QStringLiteral("kill %1: ").arg(round + 1) + text);
        };
        for (const QString &journal : journals()) {
            if (!journalsBefore.contains(journal)) {
                ++report.killsMidTransaction;
                break;
            }
        }
        WorkspaceIndex index(baseFolder);
        const QString indexCheck = integrity(index.databasePath());
        if (indexCheck != QLatin1String("ok")) {
            problem(report.corrupt, QStringLiteral("workspace.sqlite: ") + indexCheck);
        }
        QSet<QUuid> listed;
        for (const DocumentMeta &meta : index.listDocuments()) {
            listed.insert(meta.id);
            ++report.notesChecked;
            const QString check = integrity(meta.filePath);
            if (check != QLatin1String("ok")) {
                problem(report.corrupt, meta.filePath + QStringLiteral(": ") + check);
                continue;
            }
            std::optional<qint64> k;
            try {
                k = versionOf(index.openDocument(meta.id)->loadDocument());
            } catch (const NotesError &error) {
                problem(report.corrupt, meta.filePath + QStringLiteral(": ") + error.description());
                continue;
            }
            if (!k) {
                problem(report.corrupt, meta.filePath + QStringLiteral(": content is torn"));
                continue;
            }
            const auto known = expected.find(meta.id);
            if (known != expected.end() && *k != known->acked && known->pending != *k) {
                problem(report.lost,
                    QStringLiteral("%1 holds v%2, committed v%3")
                        .arg(meta.filePath)
                        .arg(*k)
                        .arg(known->acked));
            }
            expected[meta.id] = Expected {*k, std::nullopt, false};
        }
        for (auto it = expected.begin(); it != expected.end();) {
            if (listed.contains(it.key())) {
                ++it;
            } else if (it->deleting) {
                it = expected.erase(it);
            } else {
                problem(report.lost,
                    NotesText::formatUUID(it.key()) + QStringLiteral(" is no longer listed"));
                it = expected.erase(it);
            }
        }
    }
    return report;
}
