#pragma once

#include <QString>

// Build settings of the AI service. The base address may be overridden at run time through the
// TAVRIN_AI_BASE_URL environment variable (tests, a user's own proxy).
namespace AIServiceSettings {
// The version-1 API root without a trailing slash. An override that is not an absolute https
// address, or http on a loopback host, is ignored (logged), since the key must never travel in
// the clear.
QString baseURL();
// True for https addresses, and for http only on a loopback host.
bool isAcceptableBaseURL(const QString &address);
// Sent as "HTTP-Referer".
QString productURL();
// Sent as "X-Title".
QString applicationTitle();
// Every request's timeout.
constexpr double requestTimeout = 60.0;
} // namespace AIServiceSettings
