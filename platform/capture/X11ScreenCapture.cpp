/*
 * Takes still pictures of screens by copying the root window into a pixmap inside the X server and
 * then reading that pixmap's pixels into a QImage. The plain capture does both steps for each
 * screen in turn, while the frozen-first one makes the copies, hands them out, and reads them on a
 * later turn of the event loop. Each read tries shared memory first and falls back to GetImage
 * over the connection. The connection, root window and format checks are set up once in the
 * constructor, and every path depends on them.
 */
#include "platform/capture/X11ScreenCapture.h"

#include <QGuiApplication>
#include <QTimer>

#include <cstdlib>
#include <cstring>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

namespace {
// xcb allocates replies and errors with malloc, so they must go back through free, not delete.
struct FreeReply
{
    void operator()(void *reply) const { std::free(reply); }
};
template<class T>
using Reply = std::unique_ptr<T, FreeReply>;

QString xError(const char *what, const xcb_generic_error_t *error)
{
    // A missing error object, as when the connection itself broke, is reported as -1.
    return QStringLiteral("%1 failed (X error %2)")
        .arg(QLatin1String(what))
        .arg(error ? int(error->error_code) : -1);
}
} // namespace

X11ScreenCapture::X11ScreenCapture()
{
    // The connection belongs to Qt and is only borrowed, so nothing here closes it. Without it the
    // object stays usable, but each grab fails with unavailableReason().
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) {
        return;
    }
    connection = x11->connection();
    const xcb_setup_t *setup = xcb_get_setup(connection);
    const xcb_screen_t *screen = xcb_setup_roots_iterator(setup).data;
    root = screen->root;
    depth = screen->root_depth;
    // Only 32-bit little-endian pixels of a 24- or 32-bit root: what every current X server
    // uses, and exactly Qt's RGB32 layout.
    if (setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST
        && (screen->root_depth == 24 || screen->root_depth == 32)) {
        // Depth and storage size are separate in X: 24-bit colour may be packed into 24 or 32
        // bits. The grabs count on 4 bytes per pixel, so a 1920-pixel row must be 7680 bytes.
        for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it)) {
            if (it.data->depth == screen->root_depth && it.data->bits_per_pixel == 32) {
                formatSupported = true;
            }
        }
    }
    const xcb_query_extension_reply_t *shm = xcb_get_extension_data(connection, &xcb_shm_id);
    if (shm && shm->present) {
        // A reply shows only that the extension answers. Whether the server can attach our
        // segments is found out at the first grab, which may clear this flag.
        Reply<xcb_shm_query_version_reply_t> version(
            xcb_shm_query_version_reply(connection, xcb_shm_query_version(connection), nullptr));
        sharedMemory = bool(version);
    }
}

QString X11ScreenCapture::unavailableReason() const
{
    return connection ? QString() : QStringLiteral("no X11 display");
}

QRect X11ScreenCapture::nativeGeometry(const QScreen *screen)
{
    // Qt keeps a screen's native origin and scales only its size.
    const QRect geometry = screen->geometry();
    const qreal ratio = screen->devicePixelRatio();
    // For example, a 1280x720 screen at ratio 1.5 and origin (1920, 0) gives 1920x1080 at the same
    // origin.
    return {geometry.topLeft(),
        QSize(qRound(geometry.width() * ratio), qRound(geometry.height() * ratio))};
}

void X11ScreenCapture::captureAllScreens(
    const QList<QScreen *> &screens, std::function<void(ScreenCaptureResult)> completion)
{
    ScreenCaptureResult result;
    for (QScreen *screen : screens) {
        QString error;
        ScreenImage shot = grabScreen(screen, &error);
        // All or nothing: one failed screen drops the pictures already taken, so a result never
        // holds only some of the screens.
        if (shot.image.isNull()) {
            result.images.clear();
            result.error = error;
            result.denied = true;
            break;
        }
        result.images.push_back(std::move(shot));
    }
    completion(std::move(result));
}

ScreenImage X11ScreenCapture::copyScreen(QScreen *screen)
{
    ScreenImage shot {screen, screen->name(), screen->geometry(), {}, 0, {}};
    const QRect rect = nativeGeometry(screen);
    // The shot still names its screen but has no pixmap; readCopy() then goes through grab(),
    // which reports the reason.
    if (!connection || !formatSupported || rect.isEmpty()) {
        return shot;
    }
    // Copied inside the server: the overlay shows this copy as its window background, and the
    // app's own pixels are read from it, so both are the same instant of the screen.
    const xcb_pixmap_t pixmap = xcb_generate_id(connection);
    // The pixmap takes the root's depth because CopyArea works only between drawables of equal
    // depth.
    xcb_create_pixmap(
        connection, depth, pixmap, root, uint16_t(rect.width()), uint16_t(rect.height()));
    const xcb_gcontext_t gc = xcb_generate_id(connection);
    // By default a graphics context leaves out areas covered by child windows. Including them is
    // what brings the application windows into the copy of the root.
    const uint32_t includeInferiors = XCB_SUBWINDOW_MODE_INCLUDE_INFERIORS;
    xcb_create_gc(connection, gc, pixmap, XCB_GC_SUBWINDOW_MODE, &includeInferiors);
    xcb_copy_area(connection, root, pixmap, gc, int16_t(rect.x()), int16_t(rect.y()), 0, 0,
        uint16_t(rect.width()), uint16_t(rect.height()));
    xcb_free_gc(connection, gc);
    // Sends the buffered requests now, so that the copy is not delayed until something else
    // flushes the connection.
    xcb_flush(connection);
    xcb_connection_t *owner = connection;
    // The deleter runs even though the held pointer is null. It captures the connection and not
    // this, so a shot may outlive the capture source, but the connection must still be open when
    // the last shot goes.
    shot.nativeKeeper = std::shared_ptr<void>(nullptr, [owner, pixmap](void *) {
        xcb_free_pixmap(owner, pixmap);
        xcb_flush(owner);
    });
    shot.nativePixmap = pixmap;
    return shot;
}

bool X11ScreenCapture::readCopy(ScreenImage &shot, QString *error)
{
    // A screen that has gone gives an empty rectangle, which makes the grab fail. The pixmap is
    // read from (0, 0) because it holds just this screen; the root needs the screen's own offset.
    const QRect rect = shot.screen ? nativeGeometry(shot.screen) : QRect();
    shot.image = shot.nativePixmap
        ? grabFrom(shot.nativePixmap, QRect(QPoint(0, 0), rect.size()), error)
        : grab(rect, error);
    // A failed shot gives up its pixmap as well, so it offers no picture of either kind.
    if (shot.image.isNull()) {
        shot.nativePixmap = 0;
        shot.nativeKeeper.reset();
        return false;
    }
    // The screen is not null here, since a missing one has already failed as an empty rectangle.
    shot.image.setDevicePixelRatio(shot.screen->devicePixelRatio());
    return true;
}

ScreenImage X11ScreenCapture::grabScreen(QScreen *screen, QString *error)
{
    ScreenImage shot = copyScreen(screen);
    readCopy(shot, error);
    return shot;
}

void X11ScreenCapture::captureAllScreensFrozenFirst(const QList<QScreen *> &screens,
    std::function<void(const std::vector<ScreenImage> &)> frozen,
    std::function<void(ScreenCaptureResult)> completion)
{
    std::vector<ScreenImage> copies;
    // Every copy is requested before any pixels are read, which keeps the screens close to the
    // same instant.
    for (QScreen *screen : screens) {
        copies.push_back(copyScreen(screen));
    }
    // A receiver that shows a pixmap beyond this call should keep a copy of its ScreenImage,
    // because nativeKeeper is what holds the pixmap.
    frozen(copies);
    // The pixels come over once the overlays are up (the source outlives the call).
    QTimer::singleShot(
        0, qApp, [this, copies = std::move(copies), completion = std::move(completion)]() mutable {
            ScreenCaptureResult result;
            for (ScreenImage &shot : copies) {
                QString error;
                // A screen may be unplugged between the copy and this turn, hence the second look
                // at the pointer. That case has its own message because readCopy() never ran to
                // fill in error.
                if (!shot.screen || !readCopy(shot, &error)) {
                    result.images.clear();
                    result.error = shot.screen ? error : QStringLiteral("a screen went away");
                    result.denied = true;
                    break;
                }
                result.images.push_back(std::move(shot));
            }
            completion(std::move(result));
        });
}

QImage X11ScreenCapture::grab(const QRect &nativeRect, QString *error)
{
    return grabFrom(root, nativeRect, error);
}

QImage X11ScreenCapture::grabFrom(uint32_t drawable, const QRect &nativeRect, QString *error)
{
    if (!connection) {
        *error = unavailableReason();
        return {};
    }
    if (!formatSupported) {
        *error = QStringLiteral("unsupported pixel format of the root window");
        return {};
    }
    if (nativeRect.isEmpty()) {
        *error = QStringLiteral("empty screen");
        return {};
    }
    if (sharedMemory) {
        QImage image = grabShared(drawable, nativeRect, error);
        // The failed attempt leaves its message in error even if the plain grab then succeeds, so
        // callers must judge by the image.
        if (!image.isNull()) {
            return image;
        }
        // A remote server has no shared memory with us: fall back for good.
        sharedMemory = false;
    }
    return grabPlain(drawable, nativeRect, error);
}

QImage X11ScreenCapture::grabShared(uint32_t drawable, const QRect &rect, QString *error)
{
    // Four bytes per pixel: 1920x1080 needs 8294400 bytes. Widening before the multiplication
    // keeps it out of int range limits.
    const size_t size = size_t(rect.width()) * size_t(rect.height()) * 4;
    const int id = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (id < 0) {
        *error = QStringLiteral("shmget failed");
        return {};
    }
    // Our side only reads. The server attaches the same segment writable (the last argument of the
    // attach is 0), because it puts the pixels there.
    void *memory = shmat(id, nullptr, SHM_RDONLY);
    if (memory == reinterpret_cast<void *>(-1)) {
        shmctl(id, IPC_RMID, nullptr);
        *error = QStringLiteral("shmat failed");
        return {};
    }
    const xcb_shm_seg_t segment = xcb_generate_id(connection);
    // Waits for the server's answer. Removing the segment before the server has attached could
    // leave it nothing to attach to.
    Reply<xcb_generic_error_t> attachError(xcb_request_check(
        connection, xcb_shm_attach_checked(connection, segment, uint32_t(id), 0)));
    // Marked for removal now; it lives on until both sides have detached.
    shmctl(id, IPC_RMID, nullptr);
    QImage image;
    if (attachError) {
        *error = xError("MIT-SHM attach", attachError.get());
    } else {
        xcb_generic_error_t *rawError = nullptr;
        // The reply arrives after the server has filled the segment, so the memory may be read
        // once it is here.
        Reply<xcb_shm_get_image_reply_t> reply(xcb_shm_get_image_reply(connection,
            xcb_shm_get_image(connection, drawable, int16_t(rect.x()), int16_t(rect.y()),
                uint16_t(rect.width()), uint16_t(rect.height()), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP,
                segment, 0),
            &rawError));
        Reply<xcb_generic_error_t> getError(rawError);
        if (!reply) {
            *error = xError("GetImage", getError.get());
        } else {
            // The image keeps the segment's pages (no copy); they go when the image does. Only
            // a change to the image would copy it.
            image = QImage(
                static_cast<const uchar *>(memory), rect.width(), rect.height(),
                qsizetype(rect.width()) * 4, QImage::Format_RGB32,
                [](void *pages) { shmdt(pages); }, memory);
        }
        // Ends only the server's attachment; our mapping stays valid for the image.
        xcb_shm_detach(connection, segment);
        xcb_flush(connection);
    }
    // No image took over the mapping, so its cleanup function will not run and the detach must
    // happen here.
    if (image.isNull()) {
        shmdt(memory);
    }
    return image;
}

QImage X11ScreenCapture::grabPlain(uint32_t drawable, const QRect &rect, QString *error)
{
    xcb_generic_error_t *rawError = nullptr;
    Reply<xcb_get_image_reply_t> reply(xcb_get_image_reply(connection,
        xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, int16_t(rect.x()),
            int16_t(rect.y()), uint16_t(rect.width()), uint16_t(rect.height()), ~0u),
        &rawError));
    Reply<xcb_generic_error_t> getError(rawError);
    if (!reply) {
        *error = xError("GetImage", getError.get());
        return {};
    }
    const size_t size = size_t(rect.width()) * size_t(rect.height()) * 4;
    // The copy below trusts this size, so a shorter reply must be turned away first.
    if (size_t(xcb_get_image_data_length(reply.get())) < size) {
        *error = QStringLiteral("short GetImage reply");
        return {};
    }
    QImage image(rect.width(), rect.height(), QImage::Format_RGB32);
    if (!image.isNull()) {
        // One copy covers all rows: RGB32 rows are width * 4 bytes without padding, the same as in
        // the reply.
        std::memcpy(image.bits(), xcb_get_image_data(reply.get()), size);
    }
    return image;
}
