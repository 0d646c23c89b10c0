#include "app/dictation/DeferredTextCapture.h"

#include "app/dictation/SavedPasteboardItem.h"
#include "app/services/ShellNotifications.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/core/MainThread.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Text.h"
#include "platform/x11/PasteKeystroke.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWindow>

namespace {

constexpr qint64 activationPauseMs = 350;
constexpr qint64 copyWaitMs = 500;
constexpr qint64 copyPollMs = 5;
constexpr qint64 restorePauseMs = 50;

QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString nameOf(const std::optional<FrontmostApplication> &app, const QString &fallback)
{
    return app && !app->name.isEmpty() ? app->name : fallback;
}

// Our own process answers from its focused widget; asking ourselves over the bus would only
// round-trip through our own event loop.
std::optional<QString> focusedWidgetSelection()
{
    QWidget *focus = QApplication::focusWidget();
    QString text;
    if (auto *line = qobject_cast<QLineEdit *>(focus)) {
        text = line->selectedText();
    } else if (auto *edit = qobject_cast<QTextEdit *>(focus)) {
        text = edit->textCursor().selectedText();
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(focus)) {
        text = plain->textCursor().selectedText();
    }
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    if (text.isEmpty()) {
        return std::nullopt;
    }
    return text;
}

} // namespace

DeferredTextCapture &DeferredTextCapture::shared()
{
    static DeferredTextCapture *capture = new DeferredTextCapture;
    return *capture;
}

DeferredTextCapture::DeferredTextCapture(QObject *parent) : QObject(parent)
{
    // The clipboard's change count: the fallback waits for another application's copy.
    connect(
        QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] { ++changeCount; });
}

DesktopBackend &DeferredTextCapture::backend() const
{
    return backendOverride ? *backendOverride : DesktopBackend::shared();
}

std::optional<FrontmostApplication> DeferredTextCapture::previousApp() const
{
    QMutexLocker locker(&lock);
    return storedApp;
}

void DeferredTextCapture::storePreviousApp()
{
    const std::optional<FrontmostApplication> front = backend().frontmostApplication();
    ClipboardControl *control = front ? nullptr : backend().clipboardControl();
    QMutexLocker locker(&lock);
    storedApp = front;
    preCapturedText.reset();
    if (control) {
        const bool fresh
            = primaryFreshness.begin(control->ownerChanges(ClipboardControl::Selection::Primary),
                control->holdsOwn(ClipboardControl::Selection::Primary));
        Log::line(fresh
                ? QStringLiteral("📋 [DeferredTextCapture] PRIMARY is new since the last capture")
                : QStringLiteral(
                    "📋 [DeferredTextCapture] PRIMARY is unchanged since the last capture"));
    }
    if (!front) {
        Log::line(QStringLiteral("⚠️ [DeferredTextCapture] No frontmost app to store"));
        return;
    }
    Log::line(QStringLiteral("📱 [DeferredTextCapture] Stored previous app: ")
        + nameOf(front, QStringLiteral("Unknown")) + QStringLiteral(" (PID: ")
        + QString::number(front->processId) + QStringLiteral(")"));
    if (front->processId != QCoreApplication::applicationPid()) {
        return;
    }
    Log::line(QStringLiteral(
        "📱 [DeferredTextCapture] Previous app is zundra - capturing text immediately"));
    preCapturedText = focusedWidgetSelection();
    if (preCapturedText) {
        Log::line(QStringLiteral("✅ [DeferredTextCapture] Pre-captured ")
            + QString::number(Text::characterCount(*preCapturedText))
            + QStringLiteral(" chars from zundra"));
    } else {
        Log::line(QStringLiteral("⚠️ [DeferredTextCapture] No text pre-captured from zundra"));
    }
}

QCoro::Task<std::optional<QString>> DeferredTextCapture::captureText()
{
    std::optional<FrontmostApplication> app;
    {
        QMutexLocker locker(&lock);
        if (preCapturedText) {
            const QString text = *preCapturedText;
            locker.unlock();
            Log::line(QStringLiteral("✅ [DeferredTextCapture] Using pre-captured text: ")
                + QString::number(Text::characterCount(text)) + QStringLiteral(" chars"));
            co_return text;
        }
        app = storedApp;
    }
    if (!app) {
        co_return co_await readWithoutApp();
    }
    if (app->processId == QCoreApplication::applicationPid()) {
        // Our own focused widget was read when the omnibar opened. Reading on would ask
        // ourselves over the bus, or activate our own window and send it the copy keys while
        // the omnibar waits to come back.
        Log::line(QStringLiteral(
            "📭 [DeferredTextCapture] Previous app is zundra - no text selected in it"));
        co_return std::nullopt;
    }
    const QString name = nameOf(app, QStringLiteral("Unknown"));
    Log::line(QStringLiteral("🎯 [DeferredTextCapture] Capturing text from ") + name
        + QStringLiteral(" (PID: ") + QString::number(app->processId) + QStringLiteral(")"));

    if (enabledSources & AccessibilitySource) {
        const std::optional<QString> text = co_await accessibilityRead(*app);
        if (text) {
            Log::line(QStringLiteral("✅ [DeferredTextCapture] AT-SPI success: ")
                + QString::number(Text::characterCount(*text)) + QStringLiteral(" chars"));
            co_return text;
        }
    }
    if (enabledSources & PrimarySelectionSource) {
        if (const std::optional<QString> text = primaryRead(*app)) {
            co_return text;
        }
    }
    Log::line(QStringLiteral("⚠️ [DeferredTextCapture] AT-SPI returned no text for ") + name
        + QStringLiteral(" - trying clipboard fallback"));
    if (!(enabledSources & SyntheticCopySource)) {
        co_return std::nullopt;
    }
    co_return co_await clipboardFallback();
}

QCoro::Task<std::optional<QString>> DeferredTextCapture::accessibilityRead(FrontmostApplication app)
{
    if (!backend().isAvailable()) {
        Log::line(
            QStringLiteral("⚠️ [DeferredTextCapture] Process not trusted for accessibility"));
        co_return std::nullopt;
    }
    const AccessibleSelection selection = co_await backend().accessibleSelection(app.processId);
    if (!selection.answered) {
        Log::line(QStringLiteral("🔍 [AT-SPI DEBUG] Could not get focused element - error: ")
            + QString::number(selection.errorCode) + QStringLiteral(" (") + selection.failure
            + QStringLiteral(")"));
        co_return std::nullopt;
    }
    Log::line(QStringLiteral("🔍 [AT-SPI DEBUG] Focused element role: ")
        + (selection.role.isEmpty() ? QStringLiteral("unknown") : selection.role));
    Log::line(QStringLiteral("🔍 [AT-SPI DEBUG] Selection range result: ")
        + QString::number(selection.errorCode));
    if (selection.selectionStart >= 0) {
        Log::line(QStringLiteral("🔍 [AT-SPI DEBUG] Selection range: location=")
            + QString::number(selection.selectionStart) + QStringLiteral(", length=")
            + QString::number(selection.selectionEnd - selection.selectionStart));
    }
    if (selection.text && !selection.text->isEmpty()) {
        Log::line(QStringLiteral("🔍 [AT-SPI DEBUG] Extracted text via range+value: (")
            + QString::number(Text::characterCount(*selection.text)) + QStringLiteral(" chars)"));
        co_return selection.text;
    }
    Log::line(QStringLiteral(
        "🔍 [AT-SPI DEBUG] AT-SPI returned no text - not trusting, will try clipboard fallback"));
    co_return std::nullopt;
}

std::optional<QString> DeferredTextCapture::primaryRead(const FrontmostApplication &app)
{
    // PRIMARY outlives the selection that made it: only the application's own counts.
    if (!backend().primarySelectionBelongsTo(app)) {
        Log::line(QStringLiteral("🔍 [DeferredTextCapture] PRIMARY selection is not owned by ")
            + nameOf(app, QStringLiteral("Unknown")) + QStringLiteral(" - ignoring it"));
        return std::nullopt;
    }
    const QString text = QGuiApplication::clipboard()->text(QClipboard::Selection);
    if (text.isEmpty()) {
        return std::nullopt;
    }
    Log::line(QStringLiteral("✅ [DeferredTextCapture] PRIMARY selection: ")
        + QString::number(Text::characterCount(text)) + QStringLiteral(" chars"));
    return text;
}

QCoro::Task<std::optional<QString>> DeferredTextCapture::readWithoutApp()
{
    if (backend().clipboardControl() && (enabledSources & PrimarySelectionSource)) {
        if (std::optional<QString> text = co_await freshPrimaryRead()) {
            co_return text;
        }
    }
    if (backend().clipboardControl() && (enabledSources & AccessibilitySource)) {
        // Any application's focused element but ours.
        FrontmostApplication anyone;
        if (const std::optional<QString> text = co_await accessibilityRead(anyone)) {
            Log::line(QStringLiteral("✅ [DeferredTextCapture] AT-SPI success: ")
                + QString::number(Text::characterCount(*text)) + QStringLiteral(" chars"));
            co_return text;
        }
    }
    Log::line(QStringLiteral("⚠️ [DeferredTextCapture] No previous app stored"));
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> DeferredTextCapture::freshPrimaryRead()
{
    ClipboardControl *control = backend().clipboardControl();
    const ClipboardControl::Selection primary = ClipboardControl::Selection::Primary;
    bool mayRead = false;
    {
        QMutexLocker locker(&lock);
        mayRead = primaryFreshness.mayRead(control->ownerChanges(primary));
    }
    if (!mayRead) {
        Log::line(QStringLiteral("🔍 [DeferredTextCapture] PRIMARY selection predates this "
                                 "opening of the omnibar or changed since - ignoring it"));
        co_return std::nullopt;
    }
    const QStringList offered = control->offeredTypes(primary);
    for (const QString &type : {QStringLiteral("text/plain;charset=utf-8"),
             QStringLiteral("text/plain"), QStringLiteral("UTF8_STRING")}) {
        if (!offered.contains(type)) {
            continue;
        }
        const std::optional<QByteArray> bytes = co_await control->read(primary, type);
        if (!bytes || bytes->isEmpty()) {
            continue;
        }
        const QString text = QString::fromUtf8(*bytes);
        Log::line(QStringLiteral("✅ [DeferredTextCapture] PRIMARY selection: ")
            + QString::number(Text::characterCount(text)) + QStringLiteral(" chars"));
        co_return text;
    }
    Log::line(QStringLiteral("🔍 [DeferredTextCapture] PRIMARY selection holds no text"));
    co_return std::nullopt;
}

void DeferredTextCapture::logKeyWindow(const QString &when)
{
    QWindow *key = QGuiApplication::focusWindow();
    if (key) {
        Log::line(QStringLiteral("📋 [DeferredTextCapture] ") + when
            + QStringLiteral(" - our focused window: ")
            + (key->title().isEmpty() ? key->objectName() : key->title())
            + QStringLiteral(", active: ") + flag(key->isActive()));
    } else {
        Log::line(QStringLiteral("📋 [DeferredTextCapture] ") + when
            + QStringLiteral(" - no focused window in our app"));
    }
}

QCoro::Task<std::optional<QString>> DeferredTextCapture::clipboardFallback()
{
    std::optional<FrontmostApplication> app;
    {
        QMutexLocker locker(&lock);
        app = storedApp;
        if (!app) {
            locker.unlock();
            Log::line(QStringLiteral(
                "⚠️ [DeferredTextCapture] No previous app for clipboard capture"));
            co_return std::nullopt;
        }
        capturing = true;
    }
    Clock &clock = Clock::shared();
    QClipboard *clipboard = QGuiApplication::clipboard();
    Log::line(QStringLiteral("📋 [DeferredTextCapture] Using clipboard method - activating ")
        + nameOf(app, QStringLiteral("Unknown")));
    const PasteboardSnapshot snapshot = PasteboardSnapshot::take();
    Log::line(QStringLiteral("📋 [DeferredTextCapture] Saved ") + QString::number(snapshot.count())
        + QStringLiteral(" clipboard items"));
    clipboard->clear();
    const quint64 startCount = changeCount;
    Log::line(QStringLiteral("📋 [DeferredTextCapture] Cleared clipboard, starting changeCount: ")
        + QString::number(startCount));
    logKeyWindow(QStringLiteral("Before activate"));
    Log::line(QStringLiteral("📋 [DeferredTextCapture] Before activate - our app isActive: ")
        + flag(QGuiApplication::applicationState() == Qt::ApplicationActive));
    const bool activated = backend().activate(*app);
    std::optional<FrontmostApplication> front = backend().frontmostApplication();
    Log::line(QStringLiteral("📋 [DeferredTextCapture] Activate result: ") + flag(activated)
        + QStringLiteral(", isActive: ") + flag(front && front->window == app->window));

    co_await clock.sleep(activationPauseMs);

    logKeyWindow(QStringLiteral("After activate"));
    front = backend().frontmostApplication();
    Log::line(QStringLiteral("📋 [DeferredTextCapture] After activate - frontmost: ")
        + nameOf(front, QStringLiteral("?")) + QStringLiteral(", our app isActive: ")
        + flag(QGuiApplication::applicationState() == Qt::ApplicationActive));

    // Terminals that paste PRIMARY have no copy key (their selection already is PRIMARY), and
    // Ctrl+C there would interrupt the running program.
    const std::optional<KeyChord> copy = PasteKeystroke::forApplication(app).copyChord();
    if (copy) {
        const KeySendResult sent = co_await backend().sendKeyChord(*copy);
        if (!sent.sent) {
            Log::line(QStringLiteral("📋 [DeferredTextCapture] Could not send ") + copy->text()
                + QStringLiteral(": ") + sent.failure);
        }
        Log::line(QStringLiteral("📋 [DeferredTextCapture] Sent ") + copy->text()
            + QStringLiteral(", waiting for clipboard..."));
    } else {
        Log::line(QStringLiteral("📋 [DeferredTextCapture] ")
            + nameOf(app, QStringLiteral("Unknown"))
            + QStringLiteral(" has no copy key - waiting for clipboard..."));
    }

    std::optional<QString> text;
    const qint64 deadline = clock.elapsedMs() + copyWaitMs;
    quint64 loggedCount = startCount;
    while (clock.elapsedMs() < deadline) {
        const QMimeData *data = changeCount != startCount ? clipboard->mimeData() : nullptr;
        // Our own clear comes back as a change too, with nothing on the clipboard.
        if (data && !data->formats().isEmpty()) {
            const bool gotText = data->hasText();
            if (gotText || changeCount != loggedCount) {
                Log::line(QStringLiteral("📋 [DeferredTextCapture] Clipboard changed! changeCount: ")
                    + QString::number(changeCount) + QStringLiteral(", got text: ")
                    + flag(gotText));
                loggedCount = changeCount;
            }
            if (gotText) {
                text = data->text();
                break;
            }
            // A copy may show its new owner before its text can be read: keep looking.
        }
        co_await clock.sleep(copyPollMs);
    }
    if (!text) {
        Log::line(QStringLiteral(
                      "📋 [DeferredTextCapture] Timeout waiting for clipboard (changeCount still ")
            + QString::number(changeCount) + QStringLiteral(")"));
    }

    MainThread::post(
        [] { NotificationCenter::shared().post(ShellNotifications::omnibarRestoreAfterCapture); });
    co_await clock.sleep(restorePauseMs);
    snapshot.restore();
    {
        QMutexLocker locker(&lock);
        capturing = false;
    }
    if (text && !text->isEmpty()) {
        Log::line(QStringLiteral("✅ [DeferredTextCapture] Clipboard capture success: ")
            + QString::number(Text::characterCount(*text)) + QStringLiteral(" chars"));
        co_return text;
    }
    Log::line(QStringLiteral("📭 [DeferredTextCapture] Clipboard capture got no text"));
    co_return std::nullopt;
}
