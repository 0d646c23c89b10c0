#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

// What every fuzz target shares: a registry by name, so the fuzzers and the replay test call the
// same code, a private scratch folder, and a reader that turns input bytes into choices.
namespace fuzz {

using Target = void (*)(const QByteArray &input);

// Every target linked into this program, by name.
std::map<std::string, Target> &targets();

struct Registration
{
    Registration(const char *name, Target target);
};

// A private folder, made on first use and set as TAVRIN_ROOT (unless one is set already), so
// nothing a target writes lands outside it; removed at exit.
QString scratchRoot();

// Reads choices off the front of the input; once it runs dry every read gives zero.
class Reader
{
public:
    explicit Reader(const QByteArray &input) : data(input) { }

    quint8 byte();
    quint32 number(quint32 bound);
    bool flag() { return byte() & 1; }
    // Up to the next separator byte (0xFF) or the end; the separator is dropped.
    QByteArray chunk();
    QByteArray rest();
    bool empty() const { return position >= data.size(); }

private:
    QByteArray data;
    qsizetype position = 0;
};

} // namespace fuzz

// Defines and registers the target function `name`; the body sees `input` (QByteArray).
#define TAVRIN_FUZZ_TARGET(name)                                                                   \
    static void fuzzTarget_##name(const QByteArray &input);                                        \
    static const ::fuzz::Registration fuzzRegistration_##name(#name, &fuzzTarget_##name);          \
    static void fuzzTarget_##name(const QByteArray &input)
