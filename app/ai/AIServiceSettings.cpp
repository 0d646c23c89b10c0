#include "app/ai/AIServiceSettings.h"

#include "platform/core/Log.h"

#include <QHostAddress>
#include <QUrl>

#ifndef TAVRIN_AI_BASE_URL
#define TAVRIN_AI_BASE_URL "https://openrouter.ai/api/v1"
#endif
#ifndef TAVRIN_PRODUCT_URL
#define TAVRIN_PRODUCT_URL "https://tavrin.app"
#endif

namespace {
QString withoutTrailingSlash(QString address)
{
    while (address.endsWith(QLatin1Char('/'))) {
        address.chop(1);
    }
    return address;
}

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0) {
        return true;
    }
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}
} // namespace

bool AIServiceSettings::isAcceptableBaseURL(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() || url.hasQuery()
        || url.hasFragment()) {
        return false;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https")) {
        return true;
    }
    return scheme == QLatin1String("http") && isLoopbackHost(url.host());
}

QString AIServiceSettings::baseURL()
{
    const QString compiled = withoutTrailingSlash(QStringLiteral(TAVRIN_AI_BASE_URL));
    const QString override = qEnvironmentVariable("TAVRIN_AI_BASE_URL").trimmed();
    if (override.isEmpty()) {
        return compiled;
    }
    if (!isAcceptableBaseURL(override)) {
        static bool warned = false;
        if (!warned) {
            warned = true;
            Log::line(
                QStringLiteral("⚠️ [AIService] Ignoring TAVRIN_AI_BASE_URL: only https, or "
                               "http on a loopback host, is accepted"));
        }
        return compiled;
    }
    return withoutTrailingSlash(override);
}

QString AIServiceSettings::productURL()
{
    return QStringLiteral(TAVRIN_PRODUCT_URL);
}

QString AIServiceSettings::applicationTitle()
{
    return QStringLiteral("Tavrin AI");
}
