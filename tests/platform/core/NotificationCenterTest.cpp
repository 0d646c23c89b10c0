/*
 * Checks that a posted notification reaches the observers of its name until they are removed or
 * their context object dies, and that a post from a worker thread is delivered later, on the main
 * thread.
 */
#include "platform/core/NotificationCenter.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

namespace {

TEST(NotificationCenterTest, deliversByNameAndForgetsDeadContexts)
{
    NotificationCenter center;
    int hits = 0;
    auto *context = new QObject;
    center.observe("A", context, [&](const Notification &n) { hits += n.userInfo["n"].toInt(); });
    // The observers add 1, 100 and 1000, so the sum tells which of them ran: 101 means both for
    // "A" and not the one for "B".
    const auto id = center.observe("A", nullptr, [&](const Notification &) { hits += 100; });
    center.observe("B", nullptr, [&](const Notification &) { hits += 1000; });

    center.post("A", nullptr, {{"n", 1}});
    EXPECT_EQ(hits, 101);
    center.removeObserver(id);
    delete context;
    center.post("A", nullptr, {{"n", 1}});
    EXPECT_EQ(hits, 101);
}

TEST(NotificationCenterTest, postFromAnotherThreadArrivesOnTheMainThread)
{
    NotificationCenter center;
    QThread *seenOn = nullptr;
    center.observe("X", nullptr, [&](const Notification &) { seenOn = QThread::currentThread(); });
    QThread *worker = QThread::create([&] { center.post("X"); });
    worker->start();
    worker->wait();
    // The worker has finished its post by now, yet nothing has been delivered: that takes a turn
    // of the main thread's event loop.
    EXPECT_EQ(seenOn, nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(seenOn, QCoreApplication::instance()->thread());
    delete worker;
}

} // namespace
