#include "app/screenshot/ScreenshotManager.h"

#include "app/screenshot/ScreenshotCaptureOverlay.h"
#include "app/screenshot/ScreenshotDesktop.h"
#include "app/screenshot/ScreenshotFiles.h"
#include "app/screenshot/ScreenshotSession.h"
#include "platform/capture/ScreenCaptureSource.h"
#include "platform/core/Log.h"
#include "platform/core/UserDefaults.h"
#include "platform/desktop/DesktopNotifications.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

ScreenshotManager &ScreenshotManager::shared()
{
    static auto *instance = new ScreenshotManager;
    return *instance;
}

ScreenshotManager::ScreenshotManager(QObject *parent) : QObject(parent)
{
    // Copied files outlive the editor (other apps paste them later), but not by more than a day.
    ScreenshotFiles::pruneOlderThan();
}

ScreenshotManager::~ScreenshotManager()
{
    qDeleteAll(sessions);
}

ScreenCaptureSource &ScreenshotManager::source() const
{
    return captureSource ? *captureSource : ScreenCaptureSource::shared();
}

void ScreenshotManager::reportMissingPermission()
{
    Log::line(QStringLiteral("⚠️ Screen Recording permission not granted"));
    QPointer<ScreenshotManager> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self) {
            self->showPermissionAlert();
        }
    });
}

void ScreenshotManager::startCapture()
{
    // On X11 the grab itself is the consent check (see onCaptureDenied); a session that cannot
    // capture at all (Wayland) has none.
    if (!source().isAvailable()) {
        reportMissingPermission();
        return;
    }
    for (const ScreenshotSession *session : sessions) {
        if (session->captureOverlay()) {
            Log::line(QStringLiteral("⚠️ Screenshot overlay already active, ignoring hotkey"));
            return;
        }
    }
    auto *session = new ScreenshotSession;
    session->setCaptureSource(&source());
    sessions.append(session);
    QPointer<ScreenshotManager> self(this);
    QPointer<ScreenshotSession> weakSession(session);
    session->onClose = [self, weakSession] {
        if (self && weakSession) {
            self->removeSession(weakSession);
        }
    };
    session->onCaptureDenied = [self] {
        if (self) {
            self->reportMissingPermission();
        }
    };
    // A capture that ends without an image opens no editor: the session ends there too.
    connect(session, &ScreenshotSession::captureEndedWithoutImage, this, [self, weakSession] {
        if (self && weakSession) {
            self->removeSession(weakSession);
        }
    });
    emit sessionsChanged();
    session->startCapture();
}

QMessageBox *ScreenshotManager::showPermissionAlert()
{
    auto *box = new QMessageBox(QMessageBox::Warning,
        QStringLiteral("Screen Recording Permission Required"),
        ScreenshotDesktop::shared().screenRecordingText());
    box->setObjectName(QStringLiteral("ScreenRecordingPermissionAlert"));
    box->setText(QStringLiteral("Screen Recording Permission Required"));
    box->setInformativeText(ScreenshotDesktop::shared().screenRecordingText());
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton *open = box->addButton(QStringLiteral("Open Settings"), QMessageBox::AcceptRole);
    box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box->setDefaultButton(open);
    connect(open, &QPushButton::clicked, box,
        [] { ScreenshotDesktop::shared().openScreenRecordingSettings(); });
    box->setWindowModality(Qt::ApplicationModal);
    box->show();
    return box;
}

void ScreenshotManager::removeSession(ScreenshotSession *session)
{
    if (sessions.removeAll(session) > 0) {
        // The session may be on the stack (its onClose runs this).
        session->deleteLater();
        emit sessionsChanged();
    }
}

QStringList ScreenshotManager::closeAllForQuit(UserDefaults &defaults)
{
    QStringList kept;
    // A copy: each close takes its session out of the list.
    const QList<ScreenshotSession *> open = sessions;
    for (ScreenshotSession *session : open) {
        if (const std::optional<QString> path = session->closeForQuit()) {
            kept.append(*path);
        }
    }
    if (!kept.isEmpty()) {
        QVariantList stored = defaults.arrayValue(keptOnQuitKey).value_or(QVariantList());
        for (const QString &path : kept) {
            stored.append(path);
        }
        defaults.set(keptOnQuitKey, stored);
        // The process ends right after: the delayed write would never run.
        defaults.sync();
    }
    return kept;
}

void ScreenshotManager::announceKeptOnQuit(UserDefaults &defaults)
{
    const std::optional<QVariantList> stored = defaults.arrayValue(keptOnQuitKey);
    if (!stored) {
        return;
    }
    defaults.remove(keptOnQuitKey);
    QStringList paths;
    for (const QVariant &value : *stored) {
        if (value.typeId() == QMetaType::QString && !value.toString().isEmpty()) {
            paths.append(value.toString());
        }
    }
    if (paths.isEmpty()) {
        return;
    }
    const QString summary = paths.size() == 1
        ? QStringLiteral("Your annotated screenshot was kept")
        : QStringLiteral("Your annotated screenshots were kept");
    const QString body
        = QStringLiteral("Tavrin quit while the screenshot editor was open. Saved as ")
        + paths.join(QStringLiteral(", "));
    Log::line(QStringLiteral("📸 ") + summary + QStringLiteral(": ")
        + paths.join(QStringLiteral(", ")));
    DesktopNotifications::show(summary, body);
}
