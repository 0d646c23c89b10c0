/*
 * Launches desktop entries through GIO, on the calling thread or on a small thread pool.
 * launchInBackground runs launch on the pool and uses a future watcher to bring the outcome back
 * to the context's thread. launch builds a launch context holding the child's environment,
 * including the id from startupId when the time of the user's action is known. Each launch leaves
 * a log line, whether it worked or not.
 */
#include "platform/desktop/DesktopLauncher.h"

#include "platform/core/Log.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHostInfo>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>

// GIO's headers name a struct member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#pragma pop_macro("signals")

namespace {

QString failure(const QString &path, const QString &reason, QString *error)
{
    Log::line(QStringLiteral("Launch failed: %1: %2").arg(path, reason));
    if (error) {
        *error = reason;
    }
    return reason;
}

struct LaunchOutcome
{
    bool launched = false;
    QString error;
};

QThreadPool &launcherThreads()
{
    // Never destroyed: a launch held up inside GIO must not hold up the program's exit too.
    static QThreadPool *pool = [] {
        auto *threads = new QThreadPool;
        // Two launches run at a time and later ones queue. Having its own pool keeps a launch that
        // hangs from using up threads of the global one.
        threads->setMaxThreadCount(2);
        return threads;
    }();
    return *pool;
}

} // namespace

void DesktopLauncher::launchInBackground(const QString &desktopFilePath,
    std::optional<quint32> userTime, QObject *context,
    std::function<void(bool launched, const QString &error)> done)
{
    // Path and time are captured by value, because the caller has usually returned before the pool
    // thread reads them.
    QFuture<LaunchOutcome> future
        = QtConcurrent::run(&launcherThreads(), [desktopFilePath, userTime] {
              LaunchOutcome outcome;
              outcome.launched = launch(desktopFilePath, userTime, &outcome.error);
              return outcome;
          });
    // The launch is already queued here, so without a receiver it still runs and is logged; only
    // the callback is left out.
    if (!context || !done) {
        return;
    }
    // The watcher is a child of context and dies with it, which is what drops the callback when
    // context is gone. A child must be created on its parent's thread, so call this from context's
    // thread.
    auto *watcher = new QFutureWatcher<LaunchOutcome>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, done] {
        const LaunchOutcome outcome = watcher->result();
        watcher->deleteLater();
        done(outcome.launched, outcome.error);
    });
    // Set after connecting, so that a launch that finishes at once is still signalled.
    watcher->setFuture(future);
}

QString DesktopLauncher::startupId(const QString &desktopFilePath, quint32 userTime)
{
    // Atomic because both pool threads may ask for an id at once; the counter tells apart launches
    // of the same entry with the same time.
    static std::atomic<int> sequence {0};
    return QStringLiteral("tavrin-%1-%2-%3-%4_TIME%5")
        .arg(QCoreApplication::applicationPid())
        .arg(QHostInfo::localHostName(), QFileInfo(desktopFilePath).completeBaseName())
        .arg(++sequence)
        .arg(userTime);
}

// Blocks until GIO has started the program or given up. Both GIO objects are owned here and
// released at the end.
bool DesktopLauncher::launch(
    const QString &desktopFilePath, std::optional<quint32> userTime, QString *error)
{
    const QByteArray path = QFile::encodeName(desktopFilePath);
    GDesktopAppInfo *info = g_desktop_app_info_new_from_filename(path.constData());
    if (!info) {
        // GIO refuses entries it cannot read or whose program is not installed (Exec, TryExec).
        failure(desktopFilePath,
            QStringLiteral("not a launchable desktop entry, or its program is not installed"),
            error);
        return false;
    }
    GAppLaunchContext *context = g_app_launch_context_new();
    const QByteArray display = qgetenv("DISPLAY");
    // Set on the launch context, this changes the child's environment and not that of this
    // process.
    if (!display.isEmpty()) {
        g_app_launch_context_setenv(context, "DISPLAY", display.constData());
    }
    if (userTime) {
        const QByteArray id = startupId(desktopFilePath, *userTime).toUtf8();
        g_app_launch_context_setenv(context, "DESKTOP_STARTUP_ID", id.constData());
    } else {
        // Without a time, the child must not inherit a startup id that was meant for this process.
        g_app_launch_context_unsetenv(context, "DESKTOP_STARTUP_ID");
    }
    GError *gerror = nullptr;
    // The null argument means that no files are passed, so file field codes in Exec have nothing
    // to stand for.
    const gboolean launched = g_app_info_launch(G_APP_INFO(info), nullptr, context, &gerror);
    if (!launched) {
        failure(desktopFilePath,
            gerror ? QString::fromUtf8(gerror->message) : QStringLiteral("unknown error"), error);
    } else {
        Log::line(QStringLiteral("Launched %1").arg(desktopFilePath));
    }
    // Freed only now because the message is read above; QString has its own copy by then.
    if (gerror) {
        g_error_free(gerror);
    }
    g_object_unref(context);
    g_object_unref(info);
    return launched;
}
