/*
 * Turns the annotated capture into a PNG file, either for the clipboard or to be kept when the app
 * quits. Both ways finish the text being typed, then render, encode and write, and close the
 * editor without giving the focus back. Copying stops at the first failed step and leaves the
 * editor open, while a quit closes it whatever the outcome.
 */
#include "app/screenshot/ScreenshotClipboard.h"
#include "app/screenshot/ScreenshotEditorHost.h"
#include "app/screenshot/ScreenshotFiles.h"
#include "app/screenshot/ScreenshotRenderer.h"
#include "app/screenshot/ScreenshotSession.h"
#include "app/services/AnalyticsManager.h"
#include "platform/core/Log.h"

#include <QDateTime>
#include <QFileInfo>

QImage ScreenshotSession::renderAnnotatedImage() const
{
    return ScreenshotRenderer::renderAnnotatedImage(image, list);
}

bool ScreenshotSession::copyToClipboard()
{
    // Text still being typed belongs to the copy.
    if (editor) {
        editor->finishTextEditing();
    }
    const QImage rendered = renderAnnotatedImage();
    if (rendered.isNull()) {
        return false;
    }
    // Keeps the fraction of the second: 1500 ms become 1.5.
    const double seconds = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    const QString fileName = ScreenshotFiles::copyFileName(seconds);
    const QByteArray png = ScreenshotFiles::encodePng(rendered);
    if (png.isEmpty()) {
        Log::line(QStringLiteral("⚠️ Failed to convert image to PNG"));
        return false;
    }
    QString error;
    const std::optional<QString> path = ScreenshotFiles::writeNewFile(fileName, png, &error);
    if (!path) {
        Log::line(QStringLiteral("⚠️ Failed to save screenshot: ") + error);
        // The editor stays open with its annotations, so the copy can be tried again.
        if (editor) {
            editor->showErrorMessage(QStringLiteral("The screenshot could not be saved: ") + error);
        }
        return false;
    }
    ScreenshotClipboard::copy(*path, png);
    Log::line(
        QStringLiteral("✅ Copied screenshot to clipboard as file: ") + QFileInfo(*path).fileName());
    AnalyticsManager::shared().track(AnalyticsFeature::screenshot);
    // Kept until the end because it runs onClose; code after it should not rely on the session.
    closeEditorWindow(false);
    return true;
}

std::optional<QString> ScreenshotSession::closeForQuit()
{
    // Must come before the list is tested, because text still being typed may be the only
    // annotation.
    if (editor) {
        editor->finishTextEditing();
    }
    std::optional<QString> kept;
    // An untouched capture is still on the screen it came from: nothing of the user's is lost.
    if (!list.empty()) {
        const QByteArray png = ScreenshotFiles::encodePng(renderAnnotatedImage());
        QString error;
        // Nothing is written for an empty encoding, so error stays empty and the log below
        // supplies its own reason.
        kept = png.isEmpty()
            ? std::nullopt
            : ScreenshotFiles::writeNewFile(
                ScreenshotFiles::keptFileName(QDateTime::currentSecsSinceEpoch()), png, &error);
        if (kept) {
            Log::line(QStringLiteral("📸 Kept the annotated screenshot on quit: ") + *kept);
        } else {
            Log::line(QStringLiteral("⚠️ The annotated screenshot could not be kept on quit: ")
                + (png.isEmpty() ? QStringLiteral("the image could not be encoded") : error));
        }
    }
    // Runs after the rendering, and also when nothing was kept, so that editorClosed() and onClose
    // still follow.
    closeEditorWindow(false);
    return kept;
}
