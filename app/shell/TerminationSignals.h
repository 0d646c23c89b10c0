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

signals:
    // Just before the quit: nobody is there to answer a question.
    void terminating();

private:
    QSocketNotifier *notifier = nullptr;
};
