#pragma once

#include "platform/core/UserDefaults.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// The settings a Wayland test's Tavrin starts with: onboarding done and one snippet, found in the
// omnibar as "wayland greeting", whose text tells which compositor it was pasted on.
inline void writeWaylandSnippet(const QString &root, const QString &expansion)
{
    UserDefaults settings(QDir(root).filePath(QStringLiteral("config/Zundra/settings.json")));
    settings.set(QStringLiteral("onboardingCompleted"), true);
    settings.set(QStringLiteral("textSnippets"),
        QJsonArray {QJsonObject {
            {QStringLiteral("id"), QStringLiteral("6F1C2A4E-8B1D-4C11-9E0A-2B7D5C3E9F10")},
            {QStringLiteral("name"), QStringLiteral("wayland greeting")},
            {QStringLiteral("voiceTrigger"), QStringLiteral("greeting")},
            {QStringLiteral("expansionText"), expansion},
            {QStringLiteral("isEnabled"), true},
        }});
    settings.sync();
}
