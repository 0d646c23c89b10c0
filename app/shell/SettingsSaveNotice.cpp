/*
 * Listens for the outcome of settings writes and turns the first failure into a log line and a
 * desktop notification.
 */
#include "app/shell/SettingsSaveNotice.h"

#include "platform/core/Log.h"
#include "platform/core/UserDefaults.h"
#include "platform/desktop/DesktopNotifications.h"

#include <QDir>

namespace {
QString shownPaths(QString text)
{
    const QString home = QDir::homePath();
    // The path sits inside a sentence, so every match in the text is replaced, not just one at the
    // start. A home of "/" is left out, as there is nothing to shorten.
    return home.size() > 1 ? text.replace(home + QLatin1Char('/'), QStringLiteral("~/")) : text;
}
} // namespace

SettingsSaveNotice::SettingsSaveNotice(UserDefaults &defaults, QObject *parent) : QObject(parent)
{
    connect(&defaults, &UserDefaults::written, this, [this](bool ok, const QString &message) {
        if (ok || told) {
            return;
        }
        // Never reset, so a later failure stays silent even if writes succeeded in between.
        told = true;
        const Text shown = text(message);
        Log::line(QStringLiteral("⚠️ Telling the user: ") + shown.summary);
        DesktopNotifications::show(shown.summary, shown.body);
    });
}

SettingsSaveNotice::Text SettingsSaveNotice::text(const QString &reason)
{
    return Text {QStringLiteral("Settings cannot be saved"),
        shownPaths(reason) + QStringLiteral(".\nChanges made now last only until Tavrin quits.")};
}
