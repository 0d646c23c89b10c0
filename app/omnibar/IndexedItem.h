#pragma once

#include "app/shortcuts/AIShortcut.h"
#include "app/shortcuts/TextSnippet.h"

#include <QIcon>
#include <QString>

#include <variant>

// One installed application: a shown desktop entry of Type=Application.
struct IndexedApplication
{
    // The entry's Name in the user's locale.
    QString name;
    // The desktop file that was taken for the ID.
    QString path;
    // The desktop-file ID ("org.gnome.Calculator.desktop"): the application's identity.
    QString desktopFileId;
    // The entry's Icon key (theme name or absolute path).
    QString iconName;
    QIcon icon;
};

// One panel of the desktop's settings, itself a desktop entry.
struct IndexedSettingsPane
{
    QString name;
    // The panel's desktop-file ID; it is launched by its entry.
    QString bundleIdentifier;
    QString path;
    QString iconName;
    QIcon icon;
};

// What an index entry is, with its payload.
using IndexedItemType
    = std::variant<IndexedApplication, AIShortcut, IndexedSettingsPane, TextSnippet>;

enum class IndexedItemKind { application, aiShortcut, settingsPane, snippet };

// One searchable entry.
struct IndexedItem
{
    IndexedItemType type;
    // The lower-cased name (also when entered under one word of it).
    QString searchableText;
    // Identity and usage key: the desktop-file ID of an application or pane, the upper-case
    // UUID text of a shortcut or snippet.
    QString identifier;

    IndexedItemKind kind() const { return IndexedItemKind(type.index()); }
    // The name the results are ordered by for equal scores.
    QString displayName() const;
};

// The usage key of a payload, as the index stores it.
QString itemIdentifier(const IndexedItemType &type);
// Canonical upper-case text of a UUID, without braces.
QString uuidText(const QUuid &id);
