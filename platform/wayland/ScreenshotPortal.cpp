/*
 * Gets one picture of the whole desktop from the desktop portal and cuts it into a picture per
 * screen. One request runs at a time, and callers that come meanwhile join its waiters. The answer
 * arrives as a Response signal naming a file, which a pool thread reads and decodes before split()
 * cuts it up. Success, refusal and timeout alike end in finish(), which answers the waiters and
 * raises the request number, so that replies or pictures belonging to an ended request are
 * recognised and ignored.
 */
#include "platform/wayland/ScreenshotPortal.h"

#include "platform/core/Log.h"
#include "platform/core/StoredFile.h"
#include "platform/wayland/DesktopPortalProbe.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QFutureWatcher>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

namespace {

const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");
constexpr uint responseSuccess = 0;
constexpr uint responseCancelled = 1;

// What the pool thread hands back: an empty error means the picture was decoded, otherwise the
// image is null.
struct Picture
{
    QImage image;
    QString error;
};

// Off the main thread: a desktop's PNG takes a while to decode.
Picture readPicture(const QString &uri)
{
    const QUrl url(uri);
    // Just a file: address can be opened here; another kind, or an empty one, becomes an error
    // that quotes it.
    if (!url.isLocalFile()) {
        return {
            {}, QStringLiteral("the desktop portal gave no file for the screenshot (%1)").arg(uri)};
    }
    // The cap bounds how much is read into memory, whatever file the portal names.
    const StoredFile::Contents contents
        = StoredFile::read(url.toLocalFile(), ScreenshotPortal::pictureCap);
    if (!contents.ok()) {
        return {{},
            QStringLiteral("the desktop portal's screenshot could not be read (%1)")
                .arg(contents.reason.isEmpty() ? QStringLiteral("no such file") : contents.reason)};
    }
    QImage image = QImage::fromData(contents.bytes, "PNG");
    if (image.isNull()) {
        return {{}, QStringLiteral("the desktop portal's screenshot is no PNG picture")};
    }
    return {image.convertToFormat(QImage::Format_RGB32), {}};
}

} // namespace

ScreenshotPortal::ScreenshotPortal(QDBusConnection bus, QObject *parent)
    : QObject(parent), bus(std::move(bus))
{
    deadline.setSingleShot(true);
    // Also runs out while the picture is still being read, since finish() alone stops the timer.
    connect(&deadline, &QTimer::timeout, this, [this] {
        ScreenCaptureResult result;
        result.error = QStringLiteral("the desktop did not answer the screenshot request within "
                                      "%1 seconds; nothing was captured")
                           .arg(deadlineMs / 1000);
        // Told as a refusal is: the user learns why nothing came.
        result.denied = true;
        finish(std::move(result));
    });
}

// Waiters left at this point are not called.
ScreenshotPortal::~ScreenshotPortal()
{
    unsubscribe();
}

QString ScreenshotPortal::unavailableReason() const
{
    return portalOffered ? QString() : QStringLiteral("the desktop portal offers no screenshots");
}

void ScreenshotPortal::captureAllScreens(
    const QList<QScreen *> &screens, std::function<void(ScreenCaptureResult)> completion)
{
    if (!portalOffered) {
        ScreenCaptureResult result;
        result.error = unavailableReason();
        result.denied = true;
        // Queued, so that the completion never runs inside the caller's own call.
        QMetaObject::invokeMethod(
            this, [completion, result] { completion(result); }, Qt::QueuedConnection);
        return;
    }
    waiters.push_back(std::move(completion));
    // A non-empty list means a request is under way. The later caller's screens are not looked at:
    // it receives the pictures of the first caller's list.
    if (waiters.size() > 1) {
        // The hot key again while the desktop asks: one question, one answer for both.
        return;
    }
    // Held as QPointer, because a screen may be unplugged while the user is being asked.
    wantedScreens.clear();
    for (QScreen *screen : screens) {
        wantedScreens.append(screen);
    }
    // The number rises here and again in finish(), so the first request is tavrin_shot1 and the
    // next one tavrin_shot3. No token comes twice from the same object.
    const QString token = QStringLiteral("tavrin_shot%1").arg(++requests);
    QString sender = bus.baseService().mid(1);
    // The unique name ":1.42" becomes "1_42", the form in which the portal puts the caller into
    // the request path.
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    subscribedPath
        = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
    // Subscribed before the call: the answer may come before the call's reply.
    bus.connect(DesktopPortalProbe::service, subscribedPath, requestInterface,
        QStringLiteral("Response"), this, SLOT(onResponse(QDBusMessage)));
    deadline.start(deadlineMs);
    QDBusMessage call = QDBusMessage::createMethodCall(DesktopPortalProbe::service, portalPath,
        DesktopPortalProbe::screenshotInterface, QStringLiteral("Screenshot"));
    call << QString()
         << QVariantMap {
                {QStringLiteral("handle_token"), token}, {QStringLiteral("interactive"), false}};
    // The user may take long over the question: the deadline, not the bus, gives up.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, -1), this);
    const quint64 asked = requests;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, asked] {
        watcher->deleteLater();
        // The request may have ended before this reply, by the deadline for instance. Without the
        // check, an old error would end a newer request.
        if (asked != requests || waiters.empty()) {
            return;
        }
        const QDBusMessage reply = watcher->reply();
        if (reply.type() == QDBusMessage::ErrorMessage) {
            ScreenCaptureResult result;
            result.error = QStringLiteral("the desktop portal refused the screenshot: ")
                + reply.errorMessage();
            result.denied = true;
            finish(std::move(result));
            return;
        }
        // Portals older than handle_token answer on a path of their own.
        const QString given = reply.arguments().value(0).value<QDBusObjectPath>().path();
        if (!given.isEmpty() && given != subscribedPath) {
            unsubscribe();
            // onResponse() compares the signal's path with this field, so it has to follow the
            // portal's own path along with the subscription.
            subscribedPath = given;
            bus.connect(DesktopPortalProbe::service, subscribedPath, requestInterface,
                QStringLiteral("Response"), this, SLOT(onResponse(QDBusMessage)));
        }
    });
}

void ScreenshotPortal::onResponse(const QDBusMessage &message)
{
    // A signal from a path given up earlier is ignored, as is one without both the code and the
    // results.
    if (message.path() != subscribedPath || waiters.empty() || message.arguments().size() < 2) {
        return;
    }
    unsubscribe();
    const uint code = message.arguments().at(0).toUInt();
    const QVariantMap results = qdbus_cast<QVariantMap>(message.arguments().at(1));
    if (code != responseSuccess) {
        ScreenCaptureResult result;
        result.denied = true;
        result.error = code == responseCancelled
            ? QStringLiteral("the desktop did not allow Tavrin to take a screenshot; allow "
                             "screenshots for Tavrin in the desktop's privacy settings and try "
                             "again")
            : QStringLiteral("the desktop could not take the screenshot; try again");
        finish(std::move(result));
        return;
    }
    // The picture is the desktop's (or the user's) file: it is read and left where it is.
    auto *reading = new QFutureWatcher<Picture>(this);
    // Remembered so that a picture finished after the deadline is not handed to the waiters of a
    // later request.
    const quint64 asked = requests;
    connect(reading, &QFutureWatcher<Picture>::finished, this, [this, reading, asked] {
        reading->deleteLater();
        if (asked != requests || waiters.empty()) {
            return;
        }
        const Picture picture = reading->result();
        ScreenCaptureResult result;
        result.error = picture.error;
        if (picture.error.isEmpty()) {
            QList<QScreen *> screens;
            // Screens unplugged meanwhile are left out. If none remain, split() returns no
            // pictures and the result carries no error either.
            for (const QPointer<QScreen> &screen : std::as_const(wantedScreens)) {
                if (screen) {
                    screens.append(screen);
                }
            }
            result.images = split(picture.image, screens);
        }
        finish(std::move(result));
    });
    reading->setFuture(
        QtConcurrent::run(readPicture, results.value(QStringLiteral("uri")).toString()));
}

// Maps each screen's logical geometry to pixels of the desktop picture, taking the picture to span
// the rectangle around the given screens.
std::vector<ScreenImage> ScreenshotPortal::split(
    const QImage &desktop, const QList<QScreen *> &screens)
{
    std::vector<ScreenImage> images;
    QRect bounds;
    for (QScreen *screen : screens) {
        bounds = bounds.united(screen->geometry());
    }
    // Also keeps the divisions below from dividing by zero.
    if (bounds.isEmpty() || desktop.isNull()) {
        return images;
    }
    // Two 1920x1080 screens side by side make bounds of 3840x1080. A picture of 7680x2160 gives a
    // scale of 2, so the right screen, at x 1920, is cut from pixel 3840 with a width of 3840.
    const qreal scaleX = qreal(desktop.width()) / bounds.width();
    const qreal scaleY = qreal(desktop.height()) / bounds.height();
    for (QScreen *screen : screens) {
        const QRect geometry = screen->geometry();
        // The bounds' corner is subtracted because a screen left of the primary one has a negative
        // x: at -1920 it is also the bounds' x, and its part starts at 0.
        const QRect part(qRound((geometry.x() - bounds.x()) * scaleX),
            qRound((geometry.y() - bounds.y()) * scaleY), qRound(geometry.width() * scaleX),
            qRound(geometry.height() * scaleY));
        ScreenImage image;
        image.screen = screen;
        image.screenName = screen->name();
        image.geometry = geometry;
        image.image = desktop.copy(part);
        // The part was cut in device pixels; the ratio lets painting code treat it in the screen's
        // logical size.
        image.image.setDevicePixelRatio(screen->devicePixelRatio());
        images.push_back(std::move(image));
    }
    return images;
}

void ScreenshotPortal::finish(ScreenCaptureResult result)
{
    deadline.stop();
    unsubscribe();
    // Answers still on their way belong to this request and are dropped.
    ++requests;
    const QString before = failure;
    failure = result.error;
    if (!failure.isEmpty()) {
        Log::line(QStringLiteral("📸 Screenshot portal: ") + failure);
    }
    // The list is emptied before the calls, because a completion may ask for another capture
    // straight away. That capture must find no waiters, or it would join a request that is already
    // over.
    auto done = std::move(waiters);
    waiters.clear();
    for (auto &completion : done) {
        completion(result);
    }
    // A success clears the failure, so the signal also tells that an earlier one is gone.
    // Repeating the same failure stays silent.
    if (before != failure) {
        emit failureChanged();
    }
}

void ScreenshotPortal::unsubscribe()
{
    // Makes a second call harmless: finish() and the destructor call this whether or not a
    // subscription is left.
    if (subscribedPath.isEmpty()) {
        return;
    }
    bus.disconnect(DesktopPortalProbe::service, subscribedPath, requestInterface,
        QStringLiteral("Response"), this, SLOT(onResponse(QDBusMessage)));
    subscribedPath.clear();
}
