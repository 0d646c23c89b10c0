#include "tests/e2e/TavrinProcess.h"

#include "tests/support/lib/TextFieldProcess.h"

#include <QDir>
#include <QFile>

TavrinProcess::~TavrinProcess()
{
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(3000);
    }
}

QProcessEnvironment TavrinProcess::environment(const QString &root, const QString &baseURL)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TAVRIN_ROOT"), root);
    env.insert(QStringLiteral("TAVRIN_AI_BASE_URL"), baseURL);
    // Process-lifetime singletons are not freed at exit; the leak check belongs to the tests of
    // the libraries.
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    return env;
}

bool TavrinProcess::start(const QString &root, const QString &baseURL, const QStringList &arguments)
{
    // Onboarding would open its placeholder on a first launch.
    const QString config = QDir(root).filePath(QStringLiteral("config/Zundra"));
    QDir().mkpath(config);
    QFile settings(QDir(config).filePath(QStringLiteral("settings.json")));
    if (!settings.exists()) {
        if (!settings.open(QIODevice::WriteOnly)) {
            return false;
        }
        settings.write(R"({"onboardingCompleted":true})");
        settings.close();
    }
    QProcessEnvironment env = environment(root, baseURL);
    env.insert(extraEnvironment);
    process.setProcessEnvironment(env);
    rootPath = root;
    serviceURL = baseURL;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QObject::connect(&process, &QProcess::readyReadStandardOutput,
        [this] { output += process.readAllStandardOutput(); });
    process.start(QStringLiteral(TAVRIN_EXECUTABLE), arguments);
    return process.waitForStarted(10000) && waitFor("Status item shown in the tray", 20000);
}

bool TavrinProcess::launchAgain(const QStringList &arguments) const
{
    QProcess second;
    second.setProcessEnvironment(environment(rootPath, serviceURL));
    second.setProcessChannelMode(QProcess::ForwardedChannels);
    second.start(QStringLiteral(TAVRIN_EXECUTABLE), arguments);
    return second.waitForFinished(20000) && second.exitStatus() == QProcess::NormalExit
        && second.exitCode() == 0;
}

bool TavrinProcess::waitFor(const char *fragment, int timeoutMs, int occurrences)
{
    return waitUntil([&] { return output.count(fragment) >= occurrences; }, timeoutMs);
}

bool TavrinProcess::quit()
{
    process.terminate();
    return process.waitForFinished(10000) && process.exitCode() == 0;
}

bool TavrinProcess::kill()
{
    process.kill();
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::CrashExit;
}

bool TavrinProcess::waitForExit(int timeoutMs)
{
    return (process.state() == QProcess::NotRunning || process.waitForFinished(timeoutMs))
        && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}
