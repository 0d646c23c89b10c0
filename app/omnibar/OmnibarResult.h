#pragma once

#include <QIcon>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

// One row of the omnibar list and what choosing it does.
struct OmnibarResult
{
    // New for every row made, so rows of two searches never share an id.
    QUuid id = QUuid::createUuid();
    QString title;
    std::optional<QString> subtitle;
    // Application or settings-panel icon.
    std::optional<QIcon> icon;
    // Symbol name shown as the row's icon.
    std::optional<QString> systemIcon;
    std::optional<QString> emoji;
    // "App", "Recent", "AI", "Settings", "Snippet" or "Calculator".
    std::optional<QString> badge;
    std::function<void()> action;
};
