/*
 * Builds an ApplicationIndexer whose inputs are plain members that a test can fill. The indexer
 * reads shortcuts, snippets and applications through callbacks into the harness, while withApps()
 * creates it if needed and publishes the names directly. Shortcuts are best set before withApps(),
 * as the search tests do.
 */
#pragma once

#include "app/omnibar/ApplicationIndexer.h"
#include "platform/core/FakeClock.h"
#include "platform/core/UserDefaults.h"

#include <QTemporaryDir>

#include <memory>

// An index over given names: no disk scan, no shared stores, a private usage file and
// settings file, on a fake clock.
class IndexerHarness
{
public:
    // Needs dir to be declared before defaults, since members are initialised in declaration order
    // and the path comes from dir.
    IndexerHarness() : defaults(dir.path() + QStringLiteral("/settings.json")) { }

    // The callbacks and the defaults pointer refer to this harness, so it must stay in place and
    // outlive the indexer. Declaring indexer last ensures it is destroyed first.
    ApplicationIndexer::Options options()
    {
        ApplicationIndexer::Options o;
        o.metadataFolder = dir.path() + QStringLiteral("/Zundra");
        o.defaults = &defaults;
        o.aiShortcuts = [this] { return shortcuts; };
        o.enabledSnippets = [this] { return snippets; };
        o.scan = [this] { return scanned; };
        o.reindexAtStart = false;
        o.observeStores = false;
        return o;
    }

    // Replaces an earlier indexer, which makes references returned before invalid.
    ApplicationIndexer &make()
    {
        indexer = std::make_unique<ApplicationIndexer>(options());
        return *indexer;
    }

    // "Visual Studio Code" gets the id "visual-studio-code.desktop", the form recordUsage() is
    // given. Names that differ only in case, or in space against hyphen, share an id.
    static XdgApplication app(const QString &name, bool pane = false)
    {
        QString id = name.toLower();
        id.replace(QLatin1Char(' '), QLatin1Char('-'));
        id += QStringLiteral(".desktop");
        return XdgApplication {
            id, QStringLiteral("/usr/share/applications/") + id, name, {}, {}, pane};
    }
    static AIShortcut shortcut(const QString &name)
    {
        return AIShortcut {QUuid::createUuid(), name, QStringLiteral("Do {{selectedText}}"),
            QStringLiteral("✨"), std::nullopt};
    }
    static TextSnippet snippet(const QString &name)
    {
        return TextSnippet {QUuid::createUuid(), name, {}, QStringLiteral("text"), true};
    }

    // Publishes apps as a finished scan would.
    ApplicationIndexer &withApps(const QStringList &names)
    {
        // Names add up over calls: a second call publishes the earlier ones again with the new
        // ones.
        for (const QString &name : names) {
            scanned.push_back(app(name));
        }
        ApplicationIndexer &index = indexer ? *indexer : make();
        index.publishScan(scanned);
        return index;
    }

    static QStringList names(const QList<IndexedItem> &items)
    {
        QStringList out;
        for (const IndexedItem &item : items) {
            out << item.displayName();
        }
        return out;
    }

    FakeClockScope clockScope;
    QTemporaryDir dir;
    UserDefaults defaults;
    QList<AIShortcut> shortcuts;
    QList<TextSnippet> snippets;
    std::vector<XdgApplication> scanned;
    std::unique_ptr<ApplicationIndexer> indexer;
};
