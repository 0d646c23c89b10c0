#pragma once

#include "app/omnibar/AppMetadata.h"
#include "app/omnibar/IndexedItem.h"
#include "app/omnibar/SearchText.h"
#include "app/omnibar/SpellIndex.h"
#include "platform/core/Clock.h"
#include "platform/desktop/XdgApplications.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPromise>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class UserDefaults;

// The omnibar's catalogue: installed applications and settings panels, the user's AI shortcuts
// and enabled snippets, entered under lower-cased search terms, with a usage table that weighs
// the ranking and decays slowly. Lives on the main thread; only the disk scan runs off it.
class ApplicationIndexer : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        // Folder of "app_metadata.json"; Paths::dataDir() by default.
        QString metadataFolder;
        // Holds "lastDecayTimestamp"; UserDefaults::standard() by default.
        UserDefaults *defaults = nullptr;
        // The shortcut store's list and the snippet store's enabled snippets; the shared stores
        // by default.
        std::function<QList<AIShortcut>()> aiShortcuts;
        std::function<QList<TextSnippet>()> enabledSnippets;
        // The disk scan, run off the main thread; XdgApplications::scan() by default.
        std::function<std::vector<XdgApplication>()> scan;
        // Start a re-index during construction.
        bool reindexAtStart = true;
        // Follow "aiShortcutsChanged" and "textSnippetsChanged".
        bool observeStores = true;
    };

    static inline const QString lastDecayTimestampKey = QStringLiteral("lastDecayTimestamp");
    static inline const QString metadataFileName = QStringLiteral("app_metadata.json");
    static constexpr qint64 saveIntervalMs = 3600 * 1000;

    // The process-wide index over the user's data, created (and started) on first use.
    static ApplicationIndexer &shared();

    explicit ApplicationIndexer(Options options, QObject *parent = nullptr);
    ~ApplicationIndexer() override;

    const QList<IndexedApplication> &applications() const { return applicationList; }
    const QList<IndexedSettingsPane> &settingsPanes() const { return paneList; }
    // The AI shortcuts as last indexed.
    const QList<AIShortcut> &aiShortcuts() const { return shortcutList; }
    bool isIndexing() const { return indexing; }
    QString metadataURL() const { return metadataPath; }

    struct RankedItem
    {
        IndexedItem item;
        // Fuzzy score weighted by usage, plus the completion boost.
        double score = 0;
    };

    // At most 10 entries, best first (IndexSearch.cpp).
    QList<IndexedItem> search(const QString &query);
    // The same with each entry's final score.
    QList<RankedItem> rankedSearch(const QString &query);
    // The score of one term, or none when the term lacks the query's characters in order.
    static std::optional<int> fuzzyScore(const QString &query, const QString &term);
    static std::optional<int> fuzzyScore(
        const SearchText::Keys &query, const SearchText::Keys &term);
    // The same over raw key runs; -1 for no score.
    static int fuzzyScore(const SearchText::Key *query, size_t queryLength,
        const SearchText::Key *term, size_t termLength);

    // The stored count of the entry's identifier, or 1.
    qint64 usageCount(const IndexedItemType &type) const;
    qint64 usageCount(const QString &identifier) const;
    const AppMetadataTable &appMetadata() const { return metadata; }
    void setAppMetadata(const QString &identifier, AppMetadata record);
    // One use from the omnibar: (stored count, or 1) + 1. Not saved at once.
    void recordUsage(const QString &identifier);

    // Rescans the disk and rebuilds the whole index; the future finishes once the result is
    // published. Asked for while a re-index runs, it is queued (once, however often asked) and
    // runs when the current one ends, so changes made during a scan are not missed.
    QFuture<void> reindex();
    void reindexAIShortcuts();
    void reindexSnippets();
    void indexAIShortcuts(const QList<AIShortcut> &shortcuts);
    void indexSnippets(const QList<TextSnippet> &snippets);

    // The main-thread half of a re-index: publishes the scan's result and rebuilds the terms
    // (applications and panes, then shortcuts and snippets).
    void publishScan(const std::vector<XdgApplication> &scanned);

    void applyDecayIfNeeded();
    void saveMetadata();

    // term → items, in each list's insertion order (built on demand; for inspection).
    QHash<QString, QList<IndexedItem>> termToItems() const;
    const SpellIndex &spellIndex() const { return spelling; }

signals:
    void applicationsChanged();
    void settingsPanesChanged();
    // Any change of the terms.
    void indexChanged();

private:
    struct TermEntry
    {
        QString term;
        SearchText::Keys keys;
        QList<IndexedItem> items;
        // Per item, its identifier's slot.
        std::vector<int> slotsOfItems;
    };
    // What a keystroke reads of a term, packed so that the scan over every term walks two flat
    // arrays instead of chasing each term's own allocations.
    struct TermScan
    {
        // One bit per character class (key mod 64): a term lacking a bit of the query cannot
        // match it, and is passed over without scoring.
        quint64 mask = 0;
        quint32 keyOffset = 0;
        quint32 keyCount = 0;
        quint32 slotOffset = 0;
        quint32 slotCount = 0;
        // The term's fuzzy score in the running search, -1 for none.
        int score = -1;
    };
    struct Slot
    {
        QString identifier;
        // The display name as Unicode scalars after NFC, for the tie order.
        std::u32string sortName;
    };

    void buildIndex();
    void addTerm(const QString &term, const IndexedItem &item);
    void removeKind(IndexedItemKind kind);
    int slotFor(const IndexedItem &item);
    void refreshSlotUsage();
    void refreshScanTable();
    void runReindex(std::vector<std::shared_ptr<QPromise<void>>> waiters);
    void scheduleSaveTimer();

    Options options;
    QString metadataPath;
    QList<IndexedApplication> applicationList;
    QList<IndexedSettingsPane> paneList;
    QList<AIShortcut> shortcutList;
    bool indexing = false;
    bool reindexQueued = false;
    std::vector<std::shared_ptr<QPromise<void>>> queuedWaiters;
    SpellIndex spelling {2, 7};
    AppMetadataTable metadata;
    quint64 metadataGeneration = 0;

    std::vector<TermEntry> terms;
    QHash<QString, int> termIndex;
    std::vector<Slot> identifierSlots;
    QHash<QString, int> slotIndex;

    // Search buffers, kept between keystrokes so a search allocates only its query.
    std::vector<double> slotUsage;
    quint64 slotUsageGeneration = ~quint64(0);
    std::vector<double> bestScore;
    // Where the entry's latest match came from: term and position in its list.
    std::vector<std::pair<int, int>> bestSource;
    std::vector<TermScan> scanTable;
    std::vector<SearchText::Key> keyArena;
    std::vector<int> slotArena;
    bool scanTableStale = true;
    std::vector<int> touched;
    std::vector<std::pair<const QString *, qint64>> completionBuffer;

    Clock::TimerId saveTimer = 0;
    // The clock the timer runs on; a test's fake clock may be gone by the destructor.
    Clock *saveClock = nullptr;
};
