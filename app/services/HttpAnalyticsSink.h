#pragma once

#include "app/services/AnalyticsManager.h"

#include <QUrl>

class QNetworkAccessManager;

// Posts each signal as one small JSON document to the analytics endpoint. Without an endpoint
// (the default build) signals are only logged and nothing touches the network; an endpoint that
// is neither https nor on the loopback host is refused the same way.
class HttpAnalyticsSink final : public AnalyticsSink
{
public:
    // The build's TAVRIN_ANALYTICS_ENDPOINT.
    static QUrl buildEndpoint();

    explicit HttpAnalyticsSink(QUrl endpoint = buildEndpoint());
    ~HttpAnalyticsSink() override;

    void configure(const QString &appId) override;
    void send(const QString &signal, const QMap<QString, QString> &parameters) override;
    bool sendsSignals() const override { return !endpoint.isEmpty() && !appId.isEmpty(); }

    bool sendsToNetwork() const { return !endpoint.isEmpty(); }
    int postedCount() const { return posted; }
    // The document a signal is posted as.
    QByteArray body(const QString &signal, const QMap<QString, QString> &parameters) const;

private:
    QUrl endpoint;
    QString appId;
    QNetworkAccessManager *network = nullptr;
    int posted = 0;
};
