#include "platform/core/ProcessEnd.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtGlobal>

#ifdef TAVRIN_TEST_GUI
#include <QApplication>
#else
#include <QCoreApplication>
#endif

#include <gtest/gtest.h>

namespace {
int runTests(int &argc, char **argv)
{
    // A private root for every program: settings, data, cache and documents go there.
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/tavrin-test-XXXXXX"));
    if (qEnvironmentVariableIsEmpty("TAVRIN_ROOT")) {
        qputenv("TAVRIN_ROOT", root.path().toLocal8Bit());
    }
    QStandardPaths::setTestModeEnabled(true);
#ifdef TAVRIN_TEST_OFFSCREEN
    qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    ::testing::InitGoogleTest(&argc, argv);
#ifdef TAVRIN_TEST_GUI
    QApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    return RUN_ALL_TESTS();
}
} // namespace

int main(int argc, char **argv)
{
    // As the app ends: a test that started Qt Multimedia's sound-server engine would otherwise
    // abort now and then in that engine's teardown, after every test passed.
    ProcessEnd::now(runTests(argc, argv));
}
