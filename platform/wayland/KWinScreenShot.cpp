/*
 * Takes pictures of screen areas over D-Bus: KWin writes raw pixels into a pipe while its reply
 * carries their size, stride and format, and captureArea() joins the two into a Shot. start() uses
 * a one-pixel capture to learn whether captures are allowed, and captureAllScreens() refuses until
 * that has succeeded. It then asks for the screens side by side and gathers the answers by index.
 * The callbacks run on this object's thread, so the state they share needs no lock; a pool thread
 * does just the blocking read.
 */
#include "platform/wayland/KWinScreenShot.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusUnixFileDescriptor>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#include <fcntl.h>
#include <unistd.h>

#include <memory>

namespace {

const QString kwinService = QStringLiteral("org.kde.KWin");
const QString screenShotPath = QStringLiteral("/org/kde/KWin/ScreenShot2");
const QString screenShotInterface = QStringLiteral("org.kde.KWin.ScreenShot2");
// Given to the D-Bus call of each screen. The calls overlap, so several screens do not add their
// limits up.
constexpr int captureLimitMs = 10000;

// Everything written to the pipe until its last writer closes it.
QByteArray readAll(int fd)
{
    // Owns fd and closes it on the way out. The read blocks, so a write end left open in this
    // process would keep the loop waiting forever.
    QByteArray bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) {
            bytes.append(buffer, got);
        } else if (got == 0 || errno != EINTR) {
            // A read cut short by a signal (EINTR) is tried again; another error ends the loop
            // with the bytes so far, whose number captureArea() compares with the size KWin
            // reported.
            break;
        }
    }
    ::close(fd);
    return bytes;
}

} // namespace

KWinScreenShot::KWinScreenShot(QDBusConnection bus, QObject *parent)
    : QObject(parent), bus(std::move(bus))
{
}

void KWinScreenShot::start(int timeoutMs)
{
    captureArea(QRect(0, 0, 1, 1), timeoutMs, [this](Shot shot) {
        answered = true;
        allowed = shot.error.isEmpty();
        // The D-Bus error name opens shot.error, so a prefix tells that nobody owns KWin's service
        // name. The second prefix matches captureArea()'s own text and must change together with
        // it.
        present = !shot.error.startsWith(QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown"))
            && !shot.error.startsWith(QLatin1String("no session bus"));
        if (allowed) {
            reason.clear();
        } else if (shot.denied) {
            reason = QStringLiteral("KWin lets only programs installed with a desktop entry that "
                                    "asks for it take screenshots (%1)")
                         .arg(shot.error);
        } else {
            reason = shot.error;
        }
        emit changed();
    });
}

void KWinScreenShot::captureArea(const QRect &area, int timeoutMs, std::function<void(Shot)> done)
{
    int fds[2];
    // The connection is tested first, so without a bus no pipe is opened that would need closing.
    // The failure is queued so that done never runs inside the call to captureArea().
    if (!bus.isConnected() || ::pipe2(fds, O_CLOEXEC) != 0) {
        QMetaObject::invokeMethod(
            this,
            [done] {
                done(Shot {{}, QStringLiteral("no session bus to reach KWin on"), false});
            },
            Qt::QueuedConnection);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        kwinService, screenShotPath, screenShotInterface, QStringLiteral("CaptureArea"));
    // D-Bus arguments are typed: the position goes signed, as it may be negative, and the size
    // unsigned. QDBusUnixFileDescriptor duplicates the descriptor, so the original can be closed
    // right after.
    call << area.x() << area.y() << uint(area.width()) << uint(area.height())
         << QVariantMap {{QStringLiteral("include-cursor"), false},
                {QStringLiteral("native-resolution"), true}}
         << QVariant::fromValue(QDBusUnixFileDescriptor(fds[1]));
    ::close(fds[1]);
    // The pipe is read off the main thread: it ends once KWin has written the picture and the
    // call, which holds copies of the write end, is gone.
    auto *bytes = new QFutureWatcher<QByteArray>(this);
    bytes->setFuture(QtConcurrent::run(readAll, fds[0]));
    auto *reply = new QDBusPendingCallWatcher(bus.asyncCall(call, timeoutMs), this);
    auto answer = std::make_shared<QDBusMessage>();
    connect(reply, &QDBusPendingCallWatcher::finished, this, [reply, answer] {
        *answer = reply->reply();
        // Drops the call's copies of the write end.
        reply->deleteLater();
    });
    // Reading ends after the reply handler has let the pending call go, so *answer is filled by
    // the time this runs.
    connect(bytes, &QFutureWatcher<QByteArray>::finished, this, [bytes, answer, done] {
        bytes->deleteLater();
        const QByteArray data = bytes->result();
        Shot shot;
        if (answer->type() == QDBusMessage::ErrorMessage) {
            shot.error = answer->errorName() + QStringLiteral(": ") + answer->errorMessage();
            shot.denied = answer->errorName().endsWith(QLatin1String("NoAuthorized"))
                || answer->errorName() == QLatin1String("org.freedesktop.DBus.Error.AccessDenied");
            done(shot);
            return;
        }
        // A key missing from the map reads as 0, which the checks below turn down.
        const QVariantMap results = qdbus_cast<QVariantMap>(answer->arguments().value(0));
        const int width = results.value(QStringLiteral("width")).toInt();
        const int height = results.value(QStringLiteral("height")).toInt();
        const int stride = results.value(QStringLiteral("stride")).toInt();
        const auto format = QImage::Format(results.value(QStringLiteral("format")).toInt());
        if (width <= 0 || height <= 0 || stride < width || format == QImage::Format_Invalid
            || data.size() < qsizetype(stride) * height) {
            shot.error = QStringLiteral("KWin sent no picture");
            done(shot);
            return;
        }
        shot.image = QImage(
            reinterpret_cast<const uchar *>(data.constData()), width, height, stride, format)
                         .convertToFormat(QImage::Format_RGB32);
        done(shot);
    });
}

void KWinScreenShot::captureAllScreens(
    const QList<QScreen *> &screens, std::function<void(ScreenCaptureResult)> completion)
{
    // Answers inside the call, unlike the paths below, which call back later. This is also the way
    // out before start() has its answer, with the initial reason.
    if (!isAvailable()) {
        ScreenCaptureResult result;
        result.error = unavailableReason();
        result.denied = true;
        completion(std::move(result));
        return;
    }
    struct Gathering
    {
        std::vector<ScreenImage> images;
        QString error;
        bool denied = false;
        qsizetype left = 0;
        std::function<void(ScreenCaptureResult)> completion;
    };
    auto gathering = std::make_shared<Gathering>();
    gathering->left = screens.size();
    gathering->completion = std::move(completion);
    // Sized up front, so a picture lands at its screen's index whatever order the answers come in.
    gathering->images.resize(size_t(screens.size()));
    if (screens.isEmpty()) {
        QMetaObject::invokeMethod(
            this, [gathering] { gathering->completion({}); }, Qt::QueuedConnection);
        return;
    }
    for (qsizetype i = 0; i < screens.size(); ++i) {
        QScreen *screen = screens[i];
        // Tavrin's screens are XWayland's, whose geometry is KWin's logical one.
        captureArea(screen->geometry(), captureLimitMs,
            [gathering, i, screen = QPointer<QScreen>(screen)](Shot shot) {
                if (!shot.error.isEmpty()) {
                    // Of several failures the last text stays, while denied sticks once set.
                    gathering->error = shot.error;
                    gathering->denied = gathering->denied || shot.denied;
                } else {
                    ScreenImage &image = gathering->images[size_t(i)];
                    // The screen may have been unplugged since the request; the QPointer is then
                    // null, and the name and geometry stay empty.
                    image.screen = screen;
                    image.screenName = screen ? screen->name() : QString();
                    image.geometry = screen ? screen->geometry() : QRect();
                    image.image = shot.image;
                    image.image.setDevicePixelRatio(screen ? screen->devicePixelRatio() : 1.0);
                }
                if (--gathering->left == 0) {
                    ScreenCaptureResult result;
                    result.error = gathering->error;
                    result.denied = gathering->denied;
                    // One failed screen withholds the other pictures too: with two screens and one
                    // error, left goes 2, 1, 0 and the result carries the error and no images.
                    if (result.error.isEmpty()) {
                        result.images = std::move(gathering->images);
                    }
                    gathering->completion(std::move(result));
                }
            });
    }
}
