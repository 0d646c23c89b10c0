/*
 * Keeps the registry of targets, the scratch folder and the reader that spends an input from front
 * to back. Registration objects fill the registry during static initialisation, before the
 * fuzzer's entry point looks into it. Reader's methods share one position that only moves forward,
 * so the order of reads decides what each byte means.
 */
#include "FuzzSupport.h"

#include <QDir>
#include <QTemporaryDir>

namespace fuzz {

std::map<std::string, Target> &targets()
{
    // Built on the first call, so registrations from other source files can run in any order.
    static std::map<std::string, Target> registry;
    return registry;
}

Registration::Registration(const char *name, Target target)
{
    targets().emplace(name, target);
}

QString scratchRoot()
{
    // /dev/shm where it exists: the settings store writes and syncs its file on every change,
    // and a disk would make that the whole cost of an input.
    static QTemporaryDir folder(
        (QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath())
        + QStringLiteral("/tavrin-fuzz-XXXXXX"));
    static const bool rooted = [] {
        if (qEnvironmentVariableIsEmpty("TAVRIN_ROOT")) {
            qputenv("TAVRIN_ROOT", folder.path().toLocal8Bit());
        }
        return true;
    }();
    Q_UNUSED(rooted);
    return folder.path();
}

quint8 Reader::byte()
{
    return position < data.size() ? quint8(data.at(position++)) : 0;
}

quint32 Reader::number(quint32 bound)
{
    if (bound == 0) {
        return 0;
    }
    quint32 value = 0;
    for (int i = 0; i < 4 && !empty(); ++i) {
        value = (value << 8) | byte();
        // Stops once the bytes read span the bound: 5 takes one byte, 65536 takes two. A byte of 7
        // with bound 5 gives 2.
        if ((quint64(1) << (8 * (i + 1))) >= bound) {
            break;
        }
    }
    return value % bound;
}

QByteArray Reader::chunk()
{
    const qsizetype end = data.indexOf(char(0xFF), position);
    const qsizetype stop = end < 0 ? data.size() : end;
    QByteArray piece = data.mid(position, stop - position);
    position = end < 0 ? data.size() : end + 1;
    return piece;
}

QByteArray Reader::rest()
{
    QByteArray piece = data.mid(position);
    position = data.size();
    return piece;
}

} // namespace fuzz
