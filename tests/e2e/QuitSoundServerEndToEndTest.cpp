#include "tests/e2e/AppWindows.h"
#include "tests/e2e/TavrinProcess.h"
#include "tests/support/lib/DesktopTools.h"
#include "tests/support/lib/SessionFacility.h"
#include "tests/support/lib/WaitUntil.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Quitting the real app once Qt Multimedia's sound-server engine runs (a recording started it).
// The preloaded lock check reports every context torn down beside its threaded loop's thread at
// the moment it happens; the abort that teardown causes (in libpulse's loop thread) comes only
// now and then, under load.

namespace {

QStringList linesOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

TEST(QuitSoundServer, QuittingDuringARecordingTearsNoContextDownBesideItsLoopThread)
{
    if (!DesktopTools::hasX11Desktop()) {
        TAVRIN_SKIP_OUTSIDE_SESSION() << "needs the private desktop session";
    }
    QTemporaryDir root;
    const QString checkLog = root.filePath(QStringLiteral("pulse-lock-check.log"));
    TavrinProcess app;
    app.extraEnvironment.insert(
        QStringLiteral("LD_PRELOAD"), QStringLiteral(TAVRIN_PULSE_LOCK_CHECK));
    app.extraEnvironment.insert(QStringLiteral("TAVRIN_PULSE_LOCK_CHECK_LOG"), checkLog);
    // The check comes before the sanitizer runtime in the library list; it replaces no function
    // the runtime needs first.
    app.extraEnvironment.insert(
        QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0:verify_asan_link_order=0"));
    ASSERT_TRUE(app.start(
        root.path(), QStringLiteral("http://127.0.0.1:9"), {QStringLiteral("--toggle-recording")}))
        << app.output.toStdString();
    ASSERT_TRUE(app.waitFor("Engine started successfully", 20000)) << app.output.toStdString();
    ASSERT_TRUE(waitUntil([&] { return AppWindows::recordingStreams(app.pid()) > 0; }, 20000));

    EXPECT_TRUE(app.quit()) << app.output.toStdString();
    const QStringList lines = linesOf(checkLog);
    EXPECT_GE(lines.count(QStringLiteral("started")), 1) << "the check saw no threaded loop";
    EXPECT_TRUE(lines.filter(QStringLiteral("outside the lock")).isEmpty())
        << lines.join(QLatin1Char('\n')).toStdString();
}

} // namespace
