#pragma once

#include "app/ai/AIConfig.h"
#include "app/ai/AIHTTPClient.h"
#include "app/ai/AIModelService.h"
#include "app/ai/APIKeyStore.h"
#include "platform/core/FakeClock.h"
#include "platform/core/UserDefaults.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMutex>
#include <QSemaphore>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <atomic>
#include <functional>
#include <map>
#include <stdexcept>

// An in-memory key store for tests that are not about the keyring (the keyring tests use the
// real one); failNext makes the next call throw like a keyring that is not there.
class MemoryKeyStore final : public APIKeyStore
{
public:
    std::optional<QString> read(const QString &service, const QString &account) override
    {
        ++reads;
        failIfAsked();
        auto it = items.find(service + QLatin1Char('/') + account);
        return it == items.end() ? std::nullopt : std::optional<QString>(it->second);
    }
    void write(const QString &service, const QString &account, const QString &secret) override
    {
        failIfAsked();
        items[service + QLatin1Char('/') + account] = secret;
    }
    void remove(const QString &service, const QString &account) override
    {
        failIfAsked();
        items.erase(service + QLatin1Char('/') + account);
    }

    std::map<QString, QString> items;
    int failures = 0;
    // Reads asked for, from any thread.
    std::atomic<int> reads = 0;

private:
    void failIfAsked()
    {
        if (failures > 0) {
            --failures;
            throw std::runtime_error("no Secret Service on the session bus");
        }
    }
};

// A keyring behind an unlock prompt. While holdWrites is set each write or removal waits for
// writeGate; while holdReads is set each read takes what is stored, says so on asked, and
// answers only at readGate, however the keyring has changed meanwhile.
class HeldKeyStore final : public APIKeyStore
{
public:
    std::optional<QString> read(const QString &, const QString &) override
    {
        ++reads;
        std::optional<QString> answer;
        {
            QMutexLocker lock(&mutex);
            answer = stored;
        }
        if (holdReads) {
            asked.release();
            readGate.acquire();
        }
        return answer;
    }
    void write(const QString &, const QString &, const QString &secret) override
    {
        if (holdWrites) {
            writeGate.acquire();
        }
        QMutexLocker lock(&mutex);
        stored = secret;
        written.append(secret);
    }
    void remove(const QString &, const QString &) override
    {
        if (holdWrites) {
            writeGate.acquire();
        }
        QMutexLocker lock(&mutex);
        stored.reset();
        written.append(QStringLiteral("(removed)"));
    }
    QStringList writes()
    {
        QMutexLocker lock(&mutex);
        return written;
    }

    std::atomic<bool> holdReads = false;
    std::atomic<bool> holdWrites = false;
    std::atomic<int> reads = 0;
    QSemaphore asked;
    QSemaphore readGate;
    QSemaphore writeGate;

private:
    QMutex mutex;
    std::optional<QString> stored;
    QStringList written;
};

// The outcome of a task run to its end: its value, or what it threw.
template<typename T>
struct Outcome
{
    std::optional<T> value;
    std::exception_ptr error;

    template<typename E>
    std::optional<E> errorAs() const
    {
        if (!error) {
            return std::nullopt;
        }
        try {
            std::rethrow_exception(error);
        } catch (const E &e) {
            return e;
        } catch (...) {
            return std::nullopt;
        }
    }
};

namespace detail {
template<typename T>
QCoro::Task<void> capture(QCoro::Task<T> task, Outcome<T> &outcome, bool &done)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
        } else {
            outcome.value = co_await std::move(task);
        }
    } catch (...) {
        outcome.error = std::current_exception();
    }
    done = true;
}
} // namespace detail

struct Nothing
{
};

// Whether the test's server is holding a request back (silent or trickling); see runTask.
inline std::function<bool()> &networkHeld()
{
    static std::function<bool()> held;
    return held;
}

// Runs the real event loop until the task ends. With a fake clock, whenever a delay is pending
// and no network exchange is under way (or the server holds it back), time moves on by 100 ms
// steps.
template<typename T>
Outcome<T> runTask(QCoro::Task<T> task, FakeClock *clock = nullptr)
{
    Outcome<T> outcome;
    bool done = false;
    auto runner = detail::capture(std::move(task), outcome, done);
    QTimer wake;
    wake.start(20);
    QElapsedTimer guard;
    guard.start();
    while (!done && guard.elapsed() < 60000) {
        // A request in flight is waited for in real time, unless the server holds it back: then
        // only moving time (its trickle, the client's timers) gets it further.
        const bool held = networkHeld() && networkHeld()();
        const bool waitingOnNetwork = AIHTTPClient::activeCount() > 0 && !held;
        if (clock && clock->pendingCount() > 0 && !waitingOnNetwork) {
            if (held) {
                // Qt's HTTP thread hands received bytes over with queued calls: give it a moment
                // so the client sees each trickled byte before time moves on.
                QEventLoop settle;
                QTimer::singleShot(2, &settle, &QEventLoop::quit);
                settle.exec();
            }
            clock->advance(100);
        } else {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
    }
    if (!done) {
        throw std::runtime_error("task did not finish");
    }
    return outcome;
}

inline Outcome<Nothing> runVoidTask(QCoro::Task<void> task, FakeClock *clock = nullptr)
{
    auto wrap = [](QCoro::Task<void> t) -> QCoro::Task<Nothing> {
        co_await std::move(t);
        co_return Nothing {};
    };
    return runTask(wrap(std::move(task)), clock);
}

// A settings file of its own, a memory key store and a catalogue, for one test.
struct AITestEnvironment
{
    QTemporaryDir dir;
    UserDefaults defaults {dir.filePath(QStringLiteral("settings.json"))};
    MemoryKeyStore keys;
    AIModelService catalogue {defaults, QStringLiteral("http://127.0.0.1:1")};
    AIConfig config {defaults, keys, &catalogue};
};
