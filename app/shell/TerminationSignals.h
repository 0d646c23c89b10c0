#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM and SIGINT end the app through the normal quit path (usage table saved, analytics
// flushed) instead of killing it mid-write.
class TerminationSignals : public QObject
{
    Q_OBJECT
public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

private:
    QSocketNotifier *notifier = nullptr;
};
