#pragma once

#include "app/omnibar/IndexedItem.h"
#include "app/omnibar/OmnibarResult.h"
#include "app/shortcuts/AIShortcut.h"
#include "app/shortcuts/TextSnippet.h"
#include "platform/core/CancellationToken.h"
#include "platform/desktop/DesktopBackend.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>

#include <functional>
#include <optional>

class AIConfig;
class AIModelService;
class AITransformService;
class AnalyticsManager;
class ApplicationIndexer;
class Clock;
class UserDefaults;

// The state behind the omnibar panel: the query, its rows, the selection, and the AI result
// view that takes the list's place while a shortcut runs. Main thread only.
//
// Every AI run has a generation; a newer run, dismiss, paste, copy and a hide during the run
// bump it, so an older run's capture or answer changes nothing, and its request is aborted.
class OmnibarViewModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(
        int selectedIndex READ selectedIndex WRITE setSelectedIndex NOTIFY selectedIndexChanged)
    Q_PROPERTY(QString manualInputText READ manualInputText WRITE setManualInputText NOTIFY
            manualInputTextChanged)
public:
    static inline const QString recentlyLaunchedAppsKey = QStringLiteral("recentlyLaunchedApps");
    static constexpr int maxRecentApps = 5;
    static constexpr qint64 pasteDelayMs = 150;
    // After the paste delay, how long the stored window may take to become active.
    static constexpr qint64 activationWaitMs = 500;
    static constexpr qint64 activationPollMs = 50;
    static constexpr qint64 refocusDelayMs = 100;
    static inline const QString noAPIKeyText = QStringLiteral(
        "API key not set. Open Settings → General to add your OpenRouter API key.");

    // Where each everyday role is looked for when nothing was launched yet: the first installed
    // of its desktop-file IDs.
    struct Role
    {
        QString name;
        QStringList desktopFileIds;
    };
    static const QList<Role> &fallbackRoles();

    struct Dependencies
    {
        ApplicationIndexer *indexer = nullptr;
        UserDefaults *defaults = nullptr;
        AIConfig *config = nullptr;
        AITransformService *transformService = nullptr;
        AIModelService *catalogue = nullptr;
        AnalyticsManager *analytics = nullptr;
        Clock *clock = nullptr;
        // The text capture's store and read; DeferredTextCapture::shared() by default.
        std::function<std::optional<FrontmostApplication>()> previousApp;
        std::function<QCoro::Task<std::optional<QString>>()> captureText;
        // The window in front and bringing one forward; the shared desktop backend by default.
        std::function<std::optional<FrontmostApplication>()> frontmost;
        std::function<bool(const FrontmostApplication &)> activate;
        // ClipboardPasteHelper::shared().paste by default.
        std::function<void(const QString &)> paste;
        // DesktopLauncher::launchInBackground by default (true: the launch was started).
        std::function<bool(const QString &path, std::optional<quint32> userTime, QString *error)>
            launch;
    };

    explicit OmnibarViewModel(QObject *parent = nullptr);
    explicit OmnibarViewModel(Dependencies dependencies, QObject *parent = nullptr);
    ~OmnibarViewModel() override;

    QString searchText() const { return query; }
    // Every write searches, also an equal one.
    void setSearchText(const QString &text);
    const QList<OmnibarResult> &results() const { return rows; }
    int selectedIndex() const { return selected; }
    void setSelectedIndex(int index);
    bool showAIResultView() const { return aiViewShown; }
    QString aiResultText() const { return aiText; }
    bool aiResultLoading() const { return aiLoading; }
    QString currentAIShortcutName() const { return shortcutName; }
    QString currentAIShortcutEmoji() const { return shortcutEmoji; }
    const std::function<void()> &aiErrorAction() const { return errorAction; }
    // The answer view holds an error text (with or without an action), not an answer.
    bool aiResultIsError() const { return aiError; }
    bool needsManualTextInput() const { return manualInput; }
    QString manualInputText() const { return manualText; }
    void setManualInputText(const QString &text);
    const std::optional<AIShortcut> &pendingShortcut() const { return pending; }

    // The X time of the input that showed the panel, handed to launched programs.
    void setActivationTime(std::optional<quint32> time) { activationTime = time; }

    void search(const QString &text);
    QList<OmnibarResult> defaultResults() const;
    // The pictures rows may show as emoji: the AI shortcuts' own.
    QStringList resultEmoji() const;
    OmnibarResult makeResult(const IndexedItem &item, const QString &badge = {}) const;
    void moveSelection(int step);
    void executeSelectedResult();

    void launchApplication(const IndexedApplication &application);
    void openSettingsPane(const IndexedSettingsPane &pane);
    void executeSnippet(const TextSnippet &snippet);
    QCoro::Task<> executeAIShortcut(AIShortcut shortcut);
    QCoro::Task<> executeWithManualInput();
    void pasteAIResult();
    void copyAIResult();
    void dismissAIResult();
    // The panel went away: a run still going is dropped and the list comes back.
    void panelDidHide();

    void recordUsage(const QString &identifier);
    void addToRecentApps(const QString &desktopFileId);

signals:
    void searchTextChanged();
    void resultsChanged();
    void selectedIndexChanged();
    void showAIResultViewChanged(bool old);
    // Any of the AI result view's other values.
    void aiStateChanged();
    void needsManualTextInputChanged(bool old);
    void manualInputTextChanged();

private:
    enum class Outcome { answer, noKey, failure };
    std::pair<quint64, CancellationTokenPtr> beginRun();
    void abortRun();
    QCoro::Task<> runShortcut(quint64 run, CancellationTokenPtr token, QString prompt,
        AIShortcut shortcut, qint64 startMs, bool captured);
    void showOutcome(const QString &text, bool isError, bool withSettingsAction);
    void pasteInto(const std::optional<FrontmostApplication> &app, const QString &text);
    void pasteWhenActive(std::optional<FrontmostApplication> app, QString text, int pollsLeft);
    void setAIViewShown(bool shown);
    void setLoading(bool loading);
    void setManualInput(bool manual);
    void setAIText(const QString &text);
    ApplicationIndexer &indexer() const;
    UserDefaults &defaults() const;
    Clock &clock() const;

    Dependencies deps;
    QString query;
    QList<OmnibarResult> rows;
    int selected = 0;
    bool aiViewShown = false;
    QString aiText;
    bool aiLoading = false;
    bool aiError = false;
    QString shortcutName;
    QString shortcutEmoji;
    std::function<void()> errorAction;
    bool manualInput = false;
    QString manualText;
    std::optional<AIShortcut> pending;
    std::optional<quint32> activationTime;
    quint64 generation = 0;
    CancellationTokenPtr runToken;
    // A run between its start and its outcome (capture and request).
    bool running = false;
};
