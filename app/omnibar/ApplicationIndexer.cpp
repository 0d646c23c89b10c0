#include "app/omnibar/ApplicationIndexer.h"

#include "app/shortcuts/AIShortcutManager.h"
#include "app/shortcuts/TextSnippetManager.h"
#include "platform/core/Log.h"
#include "platform/core/MainThread.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Paths.h"
#include "platform/core/UserDefaults.h"

#include <QDir>
#include <QGuiApplication>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace {
QIcon iconFor(const QString &iconName)
{
    // Icons need the GUI; a core-only process (a tool, a test) indexes without them.
    if (iconName.isEmpty() || !qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        return {};
    }
    if (QDir::isAbsolutePath(iconName)) {
        return QIcon(iconName);
    }
    return QIcon::fromTheme(iconName);
}

std::u32string scalars(const QString &text)
{
    const QList<uint> ucs4 = text.normalized(QString::NormalizationForm_C).toUcs4();
    return std::u32string(ucs4.begin(), ucs4.end());
}
} // namespace

ApplicationIndexer &ApplicationIndexer::shared()
{
    static auto *instance = new ApplicationIndexer(Options {});
    return *instance;
}

ApplicationIndexer::ApplicationIndexer(Options opts, QObject *parent)
    : QObject(parent), options(std::move(opts))
{
    if (options.metadataFolder.isEmpty()) {
        options.metadataFolder = Paths::dataDir();
    }
    if (!options.defaults) {
        options.defaults = &UserDefaults::standard();
    }
    if (!options.aiShortcuts) {
        options.aiShortcuts = [] { return AIShortcutManager::shared().shortcuts(); };
    }
    if (!options.enabledSnippets) {
        options.enabledSnippets = [] { return TextSnippetManager::shared().enabledSnippets(); };
    }
    if (!options.scan) {
        options.scan = [] { return XdgApplications::scan(); };
    }
    Paths::ensureDir(options.metadataFolder);
    metadataPath = options.metadataFolder + QLatin1Char('/') + metadataFileName;
    metadata = AppMetadataFile::load(metadataPath);
    completionBuffer.reserve(11);
    if (options.reindexAtStart) {
        reindex();
    }
    if (options.observeStores) {
        auto &center = NotificationCenter::shared();
        center.observe(AIShortcutManager::changedNotification, this,
            [this](const Notification &) { reindexAIShortcuts(); });
        center.observe(TextSnippetManager::changedNotification, this,
            [this](const Notification &) { reindexSnippets(); });
    }
    indexAIShortcuts(options.aiShortcuts());
    indexSnippets(options.enabledSnippets());
    scheduleSaveTimer();
}

ApplicationIndexer::~ApplicationIndexer()
{
    if (saveClock == &Clock::shared()) {
        saveClock->cancel(saveTimer);
    }
}

void ApplicationIndexer::scheduleSaveTimer()
{
    saveClock = &Clock::shared();
    saveTimer = saveClock->after(saveIntervalMs, this, [this] {
        applyDecayIfNeeded();
        saveMetadata();
        scheduleSaveTimer();
    });
}

qint64 ApplicationIndexer::usageCount(const IndexedItemType &type) const
{
    return usageCount(itemIdentifier(type));
}

qint64 ApplicationIndexer::usageCount(const QString &identifier) const
{
    const auto it = metadata.constFind(identifier);
    return it == metadata.constEnd() ? 1 : it.value().count;
}

void ApplicationIndexer::setAppMetadata(const QString &identifier, AppMetadata record)
{
    metadata.insert(identifier, record);
    ++metadataGeneration;
}

void ApplicationIndexer::recordUsage(const QString &identifier)
{
    setAppMetadata(identifier,
        AppMetadata {usageCount(identifier) + 1, Clock::shared().now().toMSecsSinceEpoch()});
}

QFuture<void> ApplicationIndexer::reindex()
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    auto begin = [this, promise] {
        if (indexing) {
            reindexQueued = true;
            queuedWaiters.push_back(promise);
            return;
        }
        runReindex({promise});
    };
    if (MainThread::isCurrent()) {
        begin();
    } else {
        MainThread::post(begin, this);
    }
    return future;
}

void ApplicationIndexer::runReindex(std::vector<std::shared_ptr<QPromise<void>>> waiters)
{
    indexing = true;
    auto scan = options.scan;
    QtConcurrent::run([scan]() -> std::optional<std::vector<XdgApplication>> {
        try {
            return scan();
        } catch (const std::exception &error) {
            Log::line(QStringLiteral("❌ [ApplicationIndexer] Application scan failed: %1")
                          .arg(QString::fromLocal8Bit(error.what())));
            return std::nullopt;
        }
    }).then(this, [this, waiters](std::optional<std::vector<XdgApplication>> scanned) {
        if (scanned) {
            publishScan(*scanned);
        }
        indexing = false;
        for (const auto &waiter : waiters) {
            waiter->finish();
        }
        if (reindexQueued) {
            reindexQueued = false;
            runReindex(std::exchange(queuedWaiters, {}));
        }
    });
}

void ApplicationIndexer::publishScan(const std::vector<XdgApplication> &scanned)
{
    QList<IndexedApplication> apps;
    QList<IndexedSettingsPane> panes;
    for (const XdgApplication &entry : scanned) {
        if (entry.isSettingsPane) {
            panes.append(IndexedSettingsPane {entry.name, entry.desktopFileId, entry.path,
                entry.iconName, iconFor(entry.iconName)});
        } else {
            apps.append(IndexedApplication {entry.name, entry.path, entry.desktopFileId,
                entry.iconName, iconFor(entry.iconName)});
        }
    }
    applicationList = std::move(apps);
    paneList = std::move(panes);
    buildIndex();
    indexAIShortcuts(options.aiShortcuts());
    indexSnippets(options.enabledSnippets());
    Log::line(
        QStringLiteral("📚 [ApplicationIndexer] Indexed %1 applications and %2 settings panels")
            .arg(applicationList.size())
            .arg(paneList.size()));
    // Observers see the lists only once the terms that find them are in place.
    emit applicationsChanged();
    emit settingsPanesChanged();
}

void ApplicationIndexer::buildIndex()
{
    terms.clear();
    scanTableStale = true;
    termIndex.clear();
    identifierSlots.clear();
    slotIndex.clear();
    ++metadataGeneration;
    applyDecayIfNeeded();
    for (const IndexedApplication &app : std::as_const(applicationList)) {
        const QString term = SearchText::normalize(app.name);
        spelling.add(term, usageCount(app.desktopFileId));
        addTerm(term, IndexedItem {app, term, app.desktopFileId});
    }
    for (const IndexedSettingsPane &pane : std::as_const(paneList)) {
        const QString term = SearchText::normalize(pane.name);
        spelling.add(term, usageCount(pane.bundleIdentifier));
        addTerm(term, IndexedItem {pane, term, pane.bundleIdentifier});
    }
    emit indexChanged();
}

int ApplicationIndexer::slotFor(const IndexedItem &item)
{
    if (const auto it = slotIndex.constFind(item.identifier); it != slotIndex.constEnd()) {
        identifierSlots[size_t(it.value())].sortName = scalars(item.displayName());
        return it.value();
    }
    const int slot = int(identifierSlots.size());
    identifierSlots.push_back(Slot {item.identifier, scalars(item.displayName())});
    slotIndex.insert(item.identifier, slot);
    ++metadataGeneration;
    return slot;
}

void ApplicationIndexer::addTerm(const QString &term, const IndexedItem &item)
{
    auto it = termIndex.constFind(term);
    if (it == termIndex.constEnd()) {
        it = termIndex.insert(term, int(terms.size()));
        terms.push_back(TermEntry {term, SearchText::keys(term, true), {}, {}});
    }
    TermEntry &entry = terms[size_t(it.value())];
    scanTableStale = true;
    entry.items.append(item);
    entry.slotsOfItems.push_back(slotFor(item));
}

void ApplicationIndexer::removeKind(IndexedItemKind kind)
{
    std::vector<TermEntry> kept;
    kept.reserve(terms.size());
    for (TermEntry &entry : terms) {
        TermEntry filtered {std::move(entry.term), std::move(entry.keys), {}, {}};
        for (qsizetype i = 0; i < entry.items.size(); ++i) {
            if (entry.items[i].kind() != kind) {
                filtered.items.append(entry.items[i]);
                filtered.slotsOfItems.push_back(entry.slotsOfItems[size_t(i)]);
            }
        }
        if (!filtered.items.isEmpty()) {
            kept.push_back(std::move(filtered));
        }
    }
    terms = std::move(kept);
    scanTableStale = true;
    termIndex.clear();
    for (size_t i = 0; i < terms.size(); ++i) {
        termIndex.insert(terms[i].term, int(i));
    }
}

void ApplicationIndexer::indexAIShortcuts(const QList<AIShortcut> &shortcuts)
{
    removeKind(IndexedItemKind::aiShortcut);
    shortcutList = shortcuts;
    for (const AIShortcut &shortcut : shortcuts) {
        const QString term = SearchText::normalize(shortcut.name);
        const IndexedItem item {shortcut, term, uuidText(shortcut.id)};
        spelling.add(term, 100);
        addTerm(term, item);
        const QStringList pieces = term.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Two passes over the words, as the ranking expects: each word lists the shortcut twice.
        for (const qint64 count : {80, 50}) {
            for (const QString &piece : pieces) {
                if (SearchText::length(piece) >= 2) {
                    spelling.add(piece, count);
                    addTerm(piece, item);
                }
            }
        }
    }
    emit indexChanged();
}

void ApplicationIndexer::indexSnippets(const QList<TextSnippet> &snippets)
{
    removeKind(IndexedItemKind::snippet);
    for (const TextSnippet &snippet : snippets) {
        const QString term = SearchText::normalize(snippet.name);
        const IndexedItem item {snippet, term, uuidText(snippet.id)};
        spelling.add(term, 100);
        addTerm(term, item);
        for (const QString &piece : term.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (SearchText::length(piece) >= 2) {
                spelling.add(piece, 80);
                addTerm(piece, item);
            }
        }
    }
    emit indexChanged();
}

void ApplicationIndexer::reindexAIShortcuts()
{
    indexAIShortcuts(options.aiShortcuts());
}

void ApplicationIndexer::reindexSnippets()
{
    indexSnippets(options.enabledSnippets());
}

void ApplicationIndexer::applyDecayIfNeeded()
{
    const QDateTime now = Clock::shared().now();
    const std::optional<QDateTime> last = options.defaults->dateValue(lastDecayTimestampKey);
    if (last && double(last->msecsTo(now)) / 1000.0 / 3600.0 <= 24.0) {
        return;
    }
    AppMetadataFile::decay(metadata);
    ++metadataGeneration;
    options.defaults->set(lastDecayTimestampKey, now);
}

void ApplicationIndexer::saveMetadata()
{
    AppMetadataFile::save(metadataPath, metadata);
}

QHash<QString, QList<IndexedItem>> ApplicationIndexer::termToItems() const
{
    QHash<QString, QList<IndexedItem>> out;
    for (const TermEntry &entry : terms) {
        out.insert(entry.term, entry.items);
    }
    return out;
}
