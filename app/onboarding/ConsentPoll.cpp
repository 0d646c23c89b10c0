/*
 * Polls by chaining single timer shots: each shot runs the check, hands over the answer and arms
 * the next.
 */
#include "app/onboarding/ConsentPoll.h"

ConsentPoll::ConsentPoll(
    std::function<bool()> check, std::function<void(bool)> apply, QObject *parent)
    : QObject(parent), check(std::move(check)), apply(std::move(apply))
{
}

ConsentPoll::~ConsentPoll()
{
    stop();
}

void ConsentPoll::start()
{
    // Drops a pending shot first, so a restart does not leave two chains running.
    stop();
    checkNow();
    schedule();
}

void ConsentPoll::stop()
{
    if (timer) {
        Clock::shared().cancel(timer);
        timer = 0;
    }
}

void ConsentPoll::checkNow()
{
    apply(check());
}

void ConsentPoll::schedule()
{
    timer = Clock::shared().after(intervalMs, this, [this] {
        timer = 0;
        checkNow();
        schedule();
    });
}
