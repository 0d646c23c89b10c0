/*
 * Holds the state behind the omnibar: the query and its rows, the selection, and one AI shortcut
 * run at a time. search() rebuilds the rows, and each row carries an action that
 * executeSelectedResult() calls to launch, paste or start a shortcut. A shortcut runs as a
 * coroutine that captures text or waits for typed input, sends the prompt, and ends in
 * showOutcome(). Since the user can dismiss or restart in the meantime, each run remembers a
 * generation number and gives up after a suspension if abortRun() has moved it on. Pasting hides
 * the panel first, then waits for the previous application's window to come to the front.
 */
#include "app/omnibar/OmnibarViewModel.h"

#include "app/ai/AIConfig.h"
#include "app/ai/AIError.h"
#include "app/ai/AIModelService.h"
#include "app/ai/AITransformService.h"
#include "app/dictation/ClipboardPasteHelper.h"
#include "app/dictation/DeferredTextCapture.h"
#include "app/omnibar/ApplicationIndexer.h"
#include "app/omnibar/OmnibarCalculator.h"
#include "app/omnibar/OmnibarNotifications.h"
#include "app/services/AnalyticsManager.h"
#include "app/services/SessionClipboard.h"
#include "app/services/ShellNotifications.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/UserDefaults.h"
#include "platform/desktop/DesktopLauncher.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>

namespace {

// Spaces and tabs only: a line break stays part of the query.
QString trimSpacesAndTabs(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    // The second loop stops at `start`, so text made of blanks alone gives an empty string. A line
    // break ends the trimming: "\t2+2\n " becomes "2+2\n".
    while (start < end && blank(text.at(start))) {
        ++start;
    }
    while (end > start && blank(text.at(end - 1))) {
        --end;
    }
    return text.mid(start, end - start);
}

QString appName(const std::optional<FrontmostApplication> &app)
{
    return app && !app->name.isEmpty() ? app->name : QStringLiteral("Unknown");
}

void post(const QString &name)
{
    NotificationCenter::shared().post(name);
}

} // namespace

// Rows to offer before anything has been launched. The order of the roles is the order of the
// rows, and within a role the ids stand in order of preference: defaultResults() takes the first
// one that is indexed and ignores the rest.
const QList<OmnibarViewModel::Role> &OmnibarViewModel::fallbackRoles()
{
    static const QList<Role> roles {
        {QStringLiteral("browser"),
            {QStringLiteral("firefox-esr.desktop"), QStringLiteral("firefox.desktop"),
                QStringLiteral("chromium.desktop"), QStringLiteral("org.gnome.Epiphany.desktop")}},
        {QStringLiteral("mail"),
            {QStringLiteral("thunderbird.desktop"), QStringLiteral("org.gnome.Evolution.desktop"),
                QStringLiteral("org.gnome.Geary.desktop")}},
        {QStringLiteral("calendar"),
            {QStringLiteral("org.gnome.Calendar.desktop"),
                QStringLiteral("org.kde.korganizer.desktop")}},
        {QStringLiteral("music"),
            {QStringLiteral("org.gnome.Music.desktop"),
                QStringLiteral("org.gnome.Rhythmbox3.desktop"), QStringLiteral("vlc.desktop")}},
        {QStringLiteral("photos"),
            {QStringLiteral("org.gnome.Shotwell.desktop"), QStringLiteral("org.gnome.eog.desktop"),
                QStringLiteral("org.gnome.Loupe.desktop")}},
        {QStringLiteral("editor"),
            {QStringLiteral("org.gnome.TextEditor.desktop"),
                QStringLiteral("org.gnome.gedit.desktop"),
                QStringLiteral("org.xfce.mousepad.desktop"),
                QStringLiteral("org.kde.kate.desktop")}},
        {QStringLiteral("terminal"),
            {QStringLiteral("org.gnome.Terminal.desktop"),
                QStringLiteral("org.gnome.Console.desktop"),
                QStringLiteral("org.kde.konsole.desktop"), QStringLiteral("debian-xterm.desktop"),
                QStringLiteral("xterm.desktop")}},
        {QStringLiteral("settings"),
            {QStringLiteral("org.gnome.Settings.desktop"),
                QStringLiteral("gnome-control-center.desktop"),
                QStringLiteral("xfce-settings-manager.desktop"),
                QStringLiteral("systemsettings.desktop")}},
    };
    return roles;
}

OmnibarViewModel::OmnibarViewModel(QObject *parent) : OmnibarViewModel(Dependencies {}, parent)
{
}

OmnibarViewModel::OmnibarViewModel(Dependencies dependencies, QObject *parent)
    : QObject(parent), deps(std::move(dependencies))
{
    // Each function left empty gets its default here, so the rest of the class calls them without
    // a check. The pointers among the dependencies stay null and are resolved where they are used.
    if (!deps.previousApp) {
        deps.previousApp = [] { return DeferredTextCapture::shared().previousApp(); };
    }
    if (!deps.captureText) {
        deps.captureText = [] { return DeferredTextCapture::shared().captureText(); };
    }
    if (!deps.frontmost) {
        deps.frontmost = [] { return DesktopBackend::shared().frontmostApplication(); };
    }
    if (!deps.activate) {
        deps.activate = [](const FrontmostApplication &app) {
            return DesktopBackend::shared().activate(app);
        };
    }
    if (!deps.paste) {
        deps.paste = [](const QString &text) { ClipboardPasteHelper::shared().paste(text); };
    }
    if (!deps.launch) {
        // Off the GUI thread: GIO can take long over the applications folders; it logs a failure.
        deps.launch = [](const QString &path, std::optional<quint32> userTime, QString *) {
            DesktopLauncher::launchInBackground(path, userTime);
            // True means that the launch was handed over, not that it succeeded, and the error
            // argument is left untouched.
            return true;
        };
    }
    auto &center = NotificationCenter::shared();
    center.observe(OmnibarNotifications::omnibarExecuteResult, this,
        [this](const Notification &) { executeSelectedResult(); });
    center.observe(OmnibarNotifications::omnibarMoveSelection, this, [this](const Notification &n) {
        // The step is read from userInfo under "step". Other types are ignored, even a string such
        // as "1" that would convert, so a malformed notification cannot move the selection.
        const QVariant step = n.userInfo.value(QStringLiteral("step"));
        const auto type = step.typeId();
        if (type == QMetaType::Int || type == QMetaType::LongLong) {
            moveSelection(step.toInt());
        }
    });
    center.observe(OmnibarNotifications::omnibarWillShow, this, [this](const Notification &) {
        Log::line(QStringLiteral("📢 OmnibarViewModel: Received .omnibarWillShow notification"));
        // Searching again with the kept query picks up what has changed since the last show, such
        // as the recent applications, and puts the selection back on the first row.
        search(query);
    });
    // An empty query fills in the default rows, so they are there before a view connects.
    search(QString());
}

OmnibarViewModel::~OmnibarViewModel()
{
    // Cancels the request of a run still in progress; the suspended coroutine finds its QPointer
    // empty when it resumes.
    abortRun();
}

ApplicationIndexer &OmnibarViewModel::indexer() const
{
    return deps.indexer ? *deps.indexer : ApplicationIndexer::shared();
}

UserDefaults &OmnibarViewModel::defaults() const
{
    return deps.defaults ? *deps.defaults : UserDefaults::standard();
}

Clock &OmnibarViewModel::clock() const
{
    return deps.clock ? *deps.clock : Clock::shared();
}

// The query is stored before the first signal, so listeners read the new text. They hear
// searchTextChanged first, then resultsChanged and selectedIndexChanged from the search.
void OmnibarViewModel::setSearchText(const QString &text)
{
    query = text;
    emit searchTextChanged();
    search(text);
}

// Takes the index as it is and signals even when it is unchanged. Range checks are left to the
// places that use it, because an empty list also gets index 0.
void OmnibarViewModel::setSelectedIndex(int index)
{
    selected = index;
    emit selectedIndexChanged();
}

void OmnibarViewModel::setManualInputText(const QString &text)
{
    manualText = text;
    emit manualInputTextChanged();
}

void OmnibarViewModel::search(const QString &text)
{
    const QString trimmed = trimSpacesAndTabs(text);
    if (trimmed.isEmpty()) {
        rows = defaultResults();
    } else {
        rows.clear();
        // A calculator row, an error row included, goes in front of the indexed matches. As the
        // selection is reset to 0 below, Return then acts on it.
        if (std::optional<OmnibarResult> sum = OmnibarCalculator::calculate(trimmed)) {
            rows.append(std::move(*sum));
        }
        for (const IndexedItem &item : indexer().search(trimmed)) {
            rows.append(makeResult(item));
        }
    }
    // Rows are announced before the index is reset, so a listener of this signal can meet an old
    // index that lies beyond the new list.
    emit resultsChanged();
    setSelectedIndex(0);
}

// Lists each shortcut's emoji once, in shortcut order and without empty ones, for the view to
// render ahead of time.
QStringList OmnibarViewModel::resultEmoji() const
{
    QStringList emoji;
    for (const AIShortcut &shortcut : indexer().aiShortcuts()) {
        if (!shortcut.emoji.isEmpty() && !emoji.contains(shortcut.emoji)) {
            emoji << shortcut.emoji;
        }
    }
    return emoji;
}

// Rows for an empty query: the recent applications in their stored order or, if none of them is
// indexed any more, one application per fallback role. The two kinds are never mixed, so a single
// recent application is enough to replace the fallbacks.
QList<OmnibarResult> OmnibarViewModel::defaultResults() const
{
    const QList<IndexedApplication> &apps = indexer().applications();
    const auto row = [this](const IndexedApplication &app, const QString &badge) {
        IndexedItem item {app, app.name.toLower(), app.desktopFileId};
        return makeResult(item, badge);
    };
    QList<OmnibarResult> result;
    const QVariantList recent
        = defaults().arrayValue(recentlyLaunchedAppsKey).value_or(QVariantList {});
    for (const QVariant &entry : recent) {
        const QString id = entry.toString();
        const auto found = std::find_if(apps.begin(), apps.end(),
            [&](const IndexedApplication &app) { return app.desktopFileId == id; });
        // An id without an indexed application, such as one uninstalled since, is passed over but
        // stays in the stored list.
        if (found != apps.end()) {
            result.append(row(*found, QStringLiteral("Recent")));
        }
    }
    if (!result.isEmpty()) {
        return result;
    }
    for (const Role &role : fallbackRoles()) {
        for (const QString &id : role.desktopFileIds) {
            const auto found = std::find_if(apps.begin(), apps.end(),
                [&](const IndexedApplication &app) { return app.desktopFileId == id; });
            if (found != apps.end()) {
                result.append(row(*found, QStringLiteral("App")));
                break;
            }
        }
    }
    return result;
}

// Turns an indexed item into a row. The action holds its own copy of the payload and a guarded
// pointer to this model, so it does not depend on the index staying unchanged and does nothing
// once the model is gone.
OmnibarResult OmnibarViewModel::makeResult(const IndexedItem &item, const QString &badge) const
{
    OmnibarResult row;
    QPointer<OmnibarViewModel> self(const_cast<OmnibarViewModel *>(this));
    std::visit(
        [&](const auto &payload) {
            using T = std::decay_t<decltype(payload)>;
            if constexpr (std::is_same_v<T, IndexedApplication>) {
                row.title = payload.name;
                row.subtitle = payload.path;
                row.icon = payload.icon;
                row.badge = badge.isEmpty() ? QStringLiteral("App") : badge;
                row.action = [self, payload] {
                    if (self) {
                        self->launchApplication(payload);
                    }
                };
            } else if constexpr (std::is_same_v<T, AIShortcut>) {
                row.title = payload.name;
                row.subtitle = QStringLiteral("AI Command");
                row.emoji = payload.emoji;
                row.badge = QStringLiteral("AI");
                row.action = [self, payload] {
                    if (self) {
                        self->executeAIShortcut(payload);
                    }
                };
            } else if constexpr (std::is_same_v<T, IndexedSettingsPane>) {
                row.title = payload.name;
                row.subtitle = QStringLiteral("System Settings");
                // A null icon leaves the field unset instead of storing an empty picture; the
                // symbol is set in both cases.
                if (!payload.icon.isNull()) {
                    row.icon = payload.icon;
                }
                row.systemIcon = QStringLiteral("gearshape.fill");
                row.badge = QStringLiteral("Settings");
                row.action = [self, payload] {
                    if (self) {
                        self->openSettingsPane(payload);
                    }
                };
            } else {
                row.title = payload.name;
                row.subtitle = payload.expansionText;
                row.systemIcon = QStringLiteral("scissors");
                row.badge = QStringLiteral("Snippet");
                row.action = [self, payload] {
                    if (self) {
                        self->executeSnippet(payload);
                    }
                };
            }
        },
        item.type);
    return row;
}

// The selection stops at both ends instead of wrapping: with 5 rows and index 4, a step of 1 gives
// 5 and is dropped. An empty list rejects any step.
void OmnibarViewModel::moveSelection(int step)
{
    const int next = selected + step;
    if (next >= 0 && next < rows.size()) {
        setSelectedIndex(next);
    }
}

void OmnibarViewModel::executeSelectedResult()
{
    // While the AI view shows, the rows are hidden but still there, so the same command has to
    // mean pasting the answer.
    if (aiViewShown) {
        pasteAIResult();
        return;
    }
    if (selected >= 0 && selected < rows.size() && rows.at(selected).action) {
        // The action may search again and replace the rows.
        const std::function<void()> action = rows.at(selected).action;
        action();
    }
}

void OmnibarViewModel::recordUsage(const QString &identifier)
{
    indexer().recordUsage(identifier);
}

void OmnibarViewModel::addToRecentApps(const QString &desktopFileId)
{
    QVariantList recent = defaults().arrayValue(recentlyLaunchedAppsKey).value_or(QVariantList {});
    // Removing before prepending moves a known application to the front without a duplicate: b
    // launched from [a, b, c] gives [b, a, c]. The oldest entries then fall off the end.
    recent.removeAll(desktopFileId);
    recent.prepend(desktopFileId);
    while (recent.size() > maxRecentApps) {
        recent.removeLast();
    }
    defaults().set(recentlyLaunchedAppsKey, recent);
}

// Hides the panel, records the use and queues the launch for a later turn of the event loop, so
// the hiding is not held up by it. The path, the activation time and the launcher are copied now
// because the members may have changed by then.
void OmnibarViewModel::launchApplication(const IndexedApplication &application)
{
    post(OmnibarNotifications::hideOmnibar);
    recordUsage(application.desktopFileId);
    addToRecentApps(application.desktopFileId);
    const QString path = application.path;
    const std::optional<quint32> time = activationTime;
    auto launch = deps.launch;
    QMetaObject::invokeMethod(
        this, [launch, path, time] { launch(path, time, nullptr); }, Qt::QueuedConnection);
}

// Works like launchApplication() but leaves the recent list alone, since defaultResults() looks up
// applications only.
void OmnibarViewModel::openSettingsPane(const IndexedSettingsPane &pane)
{
    post(OmnibarNotifications::hideOmnibar);
    recordUsage(pane.bundleIdentifier);
    const QString path = pane.path;
    const std::optional<quint32> time = activationTime;
    auto launch = deps.launch;
    QMetaObject::invokeMethod(
        this, [launch, path, time] { launch(path, time, nullptr); }, Qt::QueuedConnection);
}

void OmnibarViewModel::executeSnippet(const TextSnippet &snippet)
{
    Log::line(QStringLiteral("📝 OmnibarViewModel: Executing snippet: ") + snippet.name);
    recordUsage(uuidText(snippet.id));
    post(OmnibarNotifications::hideOmnibar);
    const std::optional<FrontmostApplication> app = deps.previousApp();
    if (app) {
        Log::line(QStringLiteral("🎯 OmnibarViewModel: Activating previous app for snippet paste: ")
            + appName(app));
    }
    pasteInto(app, snippet.expansionText);
}

// Brings the target window forward and pastes after a delay, which gives the panel time to go
// away. Without a target the delay still applies, and the text goes to whatever has the focus.
void OmnibarViewModel::pasteInto(
    const std::optional<FrontmostApplication> &app, const QString &text)
{
    if (app) {
        deps.activate(*app);
    }
    clock().after(pasteDelayMs, this, [this, app, text] {
        // The waiting time becomes a number of polls: a wait of 500 with a poll each 50 would give
        // 10.
        pasteWhenActive(app, text, int(activationWaitMs / activationPollMs));
    });
}

// A window manager may take a moment to raise the window; the keys would reach whatever still
// has the focus.
void OmnibarViewModel::pasteWhenActive(
    std::optional<FrontmostApplication> app, QString text, int pollsLeft)
{
    // Windows are compared, not names, so another window of the same application does not count as
    // active. Once the polls are used up the text is pasted anyway, so the wait has an end.
    if (app && pollsLeft > 0) {
        const std::optional<FrontmostApplication> front = deps.frontmost();
        if (!front || front->window != app->window) {
            // The remaining polls travel as an argument rather than in a member, so two pastes
            // that overlap do not disturb each other.
            clock().after(activationPollMs, this,
                [this, app, text, pollsLeft] { pasteWhenActive(app, text, pollsLeft - 1); });
            return;
        }
    }
    deps.paste(text);
}

// Ends the previous run and starts a new one. The caller keeps the generation number to recognise
// its own run later, and the token to make its request cancellable.
std::pair<quint64, CancellationTokenPtr> OmnibarViewModel::beginRun()
{
    abortRun();
    runToken = CancellationToken::create();
    running = true;
    return {generation, runToken};
}

void OmnibarViewModel::abortRun()
{
    // This is what makes a suspended run stale: a run that began as 4 finds 5 when it resumes and
    // returns without touching the state. It counts up even when nothing is running, which does no
    // harm because numbers are compared for equality alone.
    ++generation;
    running = false;
    if (runToken) {
        runToken->cancel();
        runToken.reset();
    }
}

void OmnibarViewModel::setAIViewShown(bool shown)
{
    const bool old = aiViewShown;
    aiViewShown = shown;
    // Signals only on a real change, with the old value as argument; listeners read the new one
    // from the model.
    if (old != shown) {
        emit showAIResultViewChanged(old);
    }
}

void OmnibarViewModel::setLoading(bool loading)
{
    aiLoading = loading;
    emit aiStateChanged();
}

void OmnibarViewModel::setManualInput(bool manual)
{
    const bool old = manualInput;
    manualInput = manual;
    if (old != manual) {
        emit needsManualTextInputChanged(old);
    }
}

void OmnibarViewModel::setAIText(const QString &text)
{
    aiText = text;
    emit aiStateChanged();
}

// Runs a shortcut on text captured from the previous application, or switches to manual input when
// there is none. The shortcut is taken by value because the row action that passes it may be
// destroyed while the coroutine is suspended.
QCoro::Task<> OmnibarViewModel::executeAIShortcut(AIShortcut shortcut)
{
    const qint64 start = clock().elapsedMs();
    Log::line(
        QStringLiteral("🚀 OmnibarViewModel: Executing AI shortcut: %1 [T+0ms]").arg(shortcut.name));
    recordUsage(uuidText(shortcut.id));
    auto [run, token] = beginRun();
    shortcutName = shortcut.name;
    shortcutEmoji = shortcut.emoji;
    // The capture may take most of a second (a copy in the other application): the user sees the
    // shortcut working from the start.
    manualInput = false;
    pending.reset();
    aiError = false;
    errorAction = nullptr;
    aiText.clear();
    // The loading state is complete before the view is switched, so the AI view appears as working
    // and not with an earlier answer or error.
    setLoading(true);
    setAIViewShown(true);
    Log::line(QStringLiteral(
        "🔍 OmnibarViewModel: Capturing text from previous app (deferred capture)..."));
    // The model can be destroyed while the capture is awaited, so `self` must be tested before any
    // member is read.
    QPointer<OmnibarViewModel> self(this);
    std::optional<QString> captured;
    try {
        auto capture = deps.captureText();
        captured = co_await capture;
    } catch (...) {
        Log::line(QStringLiteral("⚠️ OmnibarViewModel: The text capture failed: ")
            + localizedDescription(std::current_exception()));
        // A failed capture counts as no text, so the user can still type the input by hand.
        captured.reset();
    }
    if (!self || run != generation) {
        co_return;
    }
    const bool hasText = captured && !captured->isEmpty();
    if (hasText) {
        setManualInput(false);
        setLoading(true);
    } else {
        Log::line(QStringLiteral(
            "⚠️ OmnibarViewModel: No text captured, enabling manual input mode"));
        manualText.clear();
        emit manualInputTextChanged();
        // The shortcut is kept for executeWithManualInput(). With the run marked as ended,
        // panelDidHide() leaves this state alone, so the input mode outlives a hidden panel.
        pending = shortcut;
        running = false;
        setManualInput(true);
        setLoading(false);
    }
    setAIText(QString());
    Log::line(QStringLiteral("📺 OmnibarViewModel: Showing AI result view"));
    if (!hasText) {
        co_return;
    }
    Log::line(
        QStringLiteral("✅ OmnibarViewModel: Text retrieved (%1 chars) [T+%2ms], calling AI API...")
            .arg(captured->size())
            .arg(clock().elapsedMs() - start));
    co_await runShortcut(run, token, shortcut.filledPrompt(*captured), shortcut, start, true);
}

// Continues a shortcut that found no text, with what the user typed. Blank input returns before
// anything changes, so the shortcut stays pending and the user can try again.
QCoro::Task<> OmnibarViewModel::executeWithManualInput()
{
    if (!pending) {
        Log::line(QStringLiteral("⚠️ OmnibarViewModel: No pending shortcut to execute"));
        co_return;
    }
    const QString text = manualText.trimmed();
    if (text.isEmpty()) {
        Log::line(QStringLiteral("⚠️ OmnibarViewModel: Manual input text is empty"));
        co_return;
    }
    Log::line(QStringLiteral("🚀 OmnibarViewModel: Executing shortcut with manual input (%1 chars)")
                  .arg(text.size()));
    // Copied out because the pending shortcut is cleared before the prompt is built.
    const AIShortcut shortcut = *pending;
    auto [run, token] = beginRun();
    manualText.clear();
    emit manualInputTextChanged();
    pending.reset();
    // Set without a signal, so that listeners of the input mode change below already see the
    // loading state.
    aiLoading = true;
    setManualInput(false);
    setLoading(true);
    co_await runShortcut(
        run, token, shortcut.filledPrompt(text), shortcut, clock().elapsedMs(), false);
}

// The part shared by both kinds of run: checks the configuration, sends the prompt and shows the
// answer or the error. Arguments come by value because they must last across the suspensions.
// After each await the run is checked again before it touches the model.
QCoro::Task<> OmnibarViewModel::runShortcut(quint64 run, CancellationTokenPtr token, QString prompt,
    AIShortcut shortcut, qint64 startMs, bool captured)
{
    QPointer<OmnibarViewModel> self(this);
    AIConfig &config = deps.config ? *deps.config : AIConfig::shared();
    const qint64 requestStart = clock().elapsedMs();
    bool configured = false;
    {
        auto check = config.isAIConfigured();
        configured = co_await check;
    }
    if (!self || run != generation) {
        co_return;
    }
    const QString suffix = captured ? QString() : QStringLiteral(" with manual input");
    if (!configured) {
        running = false;
        const QString description
            = localizedDescription(std::make_exception_ptr(AIError::noAPIKey()));
        Log::line(captured ? QStringLiteral("❌ OmnibarViewModel: AI API error [API: %1ms]: %2")
                                 .arg(clock().elapsedMs() - requestStart)
                                 .arg(description)
                           : QStringLiteral("❌ OmnibarViewModel: AI API error: ") + description);
        // A missing key ends the run before a request is made, with an action that opens the
        // settings.
        showOutcome(noAPIKeyText, true, true);
        co_return;
    }
    AITransformService &transformer
        = deps.transformService ? *deps.transformService : AITransformService::shared();
    AIModelService &catalogue = deps.catalogue ? *deps.catalogue : AIModelService::shared();
    const AIModel model = config.transformModel(shortcut.modelOverrideId, catalogue);
    QString answer;
    std::exception_ptr failure;
    try {
        auto request = transformer.transform(prompt, model, std::nullopt, token);
        answer = co_await request;
    } catch (const CancelledError &) {
        // A cancelled run is not an error to show: abortRun() has already marked it as ended, and
        // whoever called it decides what the user sees next.
        co_return;
    } catch (...) {
        // The exception is kept rather than handled here, so that a stale run is dropped first and
        // cannot show its error over a newer one.
        failure = std::current_exception();
    }
    if (!self || run != generation) {
        co_return;
    }
    running = false;
    const qint64 now = clock().elapsedMs();
    if (failure) {
        bool noKey = false;
        // The stored exception is thrown again just to learn its type: a missing key gets its own
        // text and the settings action, anything else gets the general message.
        try {
            std::rethrow_exception(failure);
        } catch (const AIError &error) {
            noKey = error.kind() == AIError::Kind::noAPIKey;
        } catch (...) {
        }
        const QString description = localizedDescription(failure);
        Log::line(captured ? QStringLiteral("❌ OmnibarViewModel: AI API error [API: %1ms]: %2")
                                 .arg(now - requestStart)
                                 .arg(description)
                           : QStringLiteral("❌ OmnibarViewModel: AI API error: ") + description);
        showOutcome(noKey ? noAPIKeyText : QStringLiteral("Error: ") + description, true, noKey);
        co_return;
    }
    if (captured) {
        // The API time includes the configuration check, the total also the capture: a start at
        // 1000, a request at 1600 and an answer at 2400 log 800 and 1400.
        Log::line(QStringLiteral("✅ OmnibarViewModel: AI API success [API: %1ms, Total: %2ms]")
                      .arg(now - requestStart)
                      .arg(now - startMs));
        (deps.analytics ? *deps.analytics : AnalyticsManager::shared())
            .track(AnalyticsFeature::aiShortcut);
    } else {
        Log::line(QStringLiteral("✅ OmnibarViewModel: AI API success") + suffix);
    }
    showOutcome(answer, false, false);
}

// Ends a run visibly. The error flag, the action and the loading flag are set before setAIText()
// signals, so listeners see one consistent state.
void OmnibarViewModel::showOutcome(const QString &text, bool isError, bool withSettingsAction)
{
    aiError = isError;
    errorAction = withSettingsAction
        ? std::function<void()>([] { post(ShellNotifications::openSettingsWindow); })
        : std::function<void()>();
    aiLoading = false;
    setAIText(text);
}

void OmnibarViewModel::pasteAIResult()
{
    // Pasting while loading, or an error, would replace the user's selection with nothing or
    // with the message.
    if (aiLoading || aiError || aiText.isEmpty()) {
        Log::line(QStringLiteral("⚠️ OmnibarViewModel: No answer to paste"));
        return;
    }
    // Taken before the signals and notifications below, whose handlers may change the state.
    const QString text = aiText;
    abortRun();
    // Back to the search card before the panel hides, so that it opens there next time and Return
    // acts on the rows again.
    setAIViewShown(false);
    post(OmnibarNotifications::hideOmnibar);
    const std::optional<FrontmostApplication> app = deps.previousApp();
    if (app) {
        Log::line(QStringLiteral("🎯 OmnibarViewModel: Activating previous app for paste: ")
            + appName(app));
    }
    pasteInto(app, text);
}

// Copies the text on show and closes the panel. Unlike pasting, this accepts an error message too,
// since the user's selection is not at risk.
void OmnibarViewModel::copyAIResult()
{
    // An empty copy would wipe what the user has on the clipboard.
    if (aiText.isEmpty()) {
        Log::line(QStringLiteral("⚠️ OmnibarViewModel: No text to copy"));
        return;
    }
    abortRun();
    SessionClipboard::setText(aiText);
    setAIViewShown(false);
    post(OmnibarNotifications::hideOmnibar);
}

void OmnibarViewModel::dismissAIResult()
{
    // Read first, because abortRun() clears it. The loading flag is reset for a run that was cut
    // off; a finished one has done so in showOutcome().
    const bool wasRunning = running;
    abortRun();
    if (wasRunning) {
        aiLoading = false;
    }
    // The AI view goes away before the input mode ends, because OmnibarView reacts to the end of
    // that mode with a layout and a focus change only while the AI view shows.
    setAIViewShown(false);
    pending.reset();
    errorAction = nullptr;
    setManualInput(false);
    emit aiStateChanged();
    clock().after(refocusDelayMs, this, [] { post(OmnibarNotifications::omnibarRefocus); });
}

// Abandons a run that is still working when the panel goes away. A finished answer or a waiting
// manual input is not running and is kept for the next show; pasting and copying have ended their
// run before they hide the panel, so they pass through here without effect.
void OmnibarViewModel::panelDidHide()
{
    if (!running) {
        return;
    }
    abortRun();
    aiLoading = false;
    pending.reset();
    errorAction = nullptr;
    setManualInput(false);
    setAIViewShown(false);
    emit aiStateChanged();
}
