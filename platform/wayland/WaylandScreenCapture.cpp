#include "platform/wayland/WaylandScreenCapture.h"

#include "platform/wayland/WaylandConnection.h"
#include "platform/wayland/WaylandFacilities.h"

#include "wlr-screencopy-unstable-v1-client-protocol.h"

#include <QTimer>

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

namespace {

// A compositor that has not copied a frame by then will not.
constexpr int captureLimitMs = 5000;

QImage::Format imageFormat(uint32_t format)
{
    switch (format) {
    case WL_SHM_FORMAT_ARGB8888:
        return QImage::Format_ARGB32;
    case WL_SHM_FORMAT_XRGB8888:
        return QImage::Format_RGB32;
    case WL_SHM_FORMAT_ABGR8888:
        return QImage::Format_RGBA8888;
    case WL_SHM_FORMAT_XBGR8888:
        return QImage::Format_RGBX8888;
    default:
        return QImage::Format_Invalid;
    }
}

void onGeometry(void *data, wl_output *, int32_t x, int32_t y, int32_t, int32_t, int32_t,
    const char *, const char *, int32_t)
{
    static_cast<WaylandScreenCapture::Output *>(data)->position = QPoint(x, y);
}

void onMode(void *data, wl_output *, uint32_t flags, int32_t width, int32_t height, int32_t)
{
    if (flags & WL_OUTPUT_MODE_CURRENT) {
        static_cast<WaylandScreenCapture::Output *>(data)->size = QSize(width, height);
    }
}

void onOutputDone(void *, wl_output *)
{
}

void onScale(void *, wl_output *, int32_t)
{
}

void onName(void *, wl_output *, const char *)
{
}

void onDescription(void *, wl_output *, const char *)
{
}

const wl_output_listener outputListener {
    onGeometry, onMode, onOutputDone, onScale, onName, onDescription};

} // namespace

struct WaylandScreenCapture::Frame
{
    WaylandScreenCapture *owner = nullptr;
    wl_shm *shm = nullptr;
    zwlr_screencopy_frame_v1 *frame = nullptr;
    QPointer<QScreen> screen;
    uint32_t format = 0;
    int width = 0;
    int height = 0;
    int stride = 0;
    int fd = -1;
    void *data = MAP_FAILED;
    size_t size = 0;
    wl_buffer *buffer = nullptr;
    bool yInverted = false;
    bool finished = false;
    QImage image;
    QString error;

    ~Frame()
    {
        if (buffer) {
            wl_buffer_destroy(buffer);
        }
        if (frame) {
            zwlr_screencopy_frame_v1_destroy(frame);
        }
        if (data != MAP_FAILED) {
            munmap(data, size);
        }
        if (fd >= 0) {
            ::close(fd);
        }
    }

    void fail(const QString &why)
    {
        error = why;
        owner->frameFinished(this);
    }
};

struct WaylandScreenCapture::Capture
{
    std::vector<std::unique_ptr<Frame>> frames;
    std::function<void(ScreenCaptureResult)> completion;
    QTimer limit;
};

namespace {

using Frame = WaylandScreenCapture::Frame;

void onBuffer(void *data, zwlr_screencopy_frame_v1 *, uint32_t format, uint32_t width,
    uint32_t height, uint32_t stride)
{
    auto *frame = static_cast<Frame *>(data);
    if (frame->buffer || frame->finished || imageFormat(format) == QImage::Format_Invalid) {
        return;
    }
    frame->format = format;
    frame->width = int(width);
    frame->height = int(height);
    frame->stride = int(stride);
    frame->size = size_t(stride) * height;
    frame->fd = memfd_create("tavrin-screencopy", MFD_CLOEXEC);
    if (frame->fd < 0 || ftruncate(frame->fd, off_t(frame->size)) != 0) {
        frame->fail(QStringLiteral("no shared memory for the screen's pixels"));
        return;
    }
    frame->data = mmap(nullptr, frame->size, PROT_READ | PROT_WRITE, MAP_SHARED, frame->fd, 0);
    if (frame->data == MAP_FAILED) {
        frame->fail(QStringLiteral("no shared memory for the screen's pixels"));
        return;
    }
    wl_shm_pool *pool = wl_shm_create_pool(frame->shm, frame->fd, int32_t(frame->size));
    frame->buffer = wl_shm_pool_create_buffer(
        pool, 0, int32_t(width), int32_t(height), int32_t(stride), format);
    wl_shm_pool_destroy(pool);
    // Version 1: the copy follows the first buffer description.
    zwlr_screencopy_frame_v1_copy(frame->frame, frame->buffer);
}

void onFlags(void *data, zwlr_screencopy_frame_v1 *, uint32_t flags)
{
    static_cast<Frame *>(data)->yInverted = flags & ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT;
}

void onReady(void *data, zwlr_screencopy_frame_v1 *, uint32_t, uint32_t, uint32_t)
{
    auto *frame = static_cast<Frame *>(data);
    const QImage view(static_cast<const uchar *>(frame->data), frame->width, frame->height,
        frame->stride, imageFormat(frame->format));
    // A copy: the shared memory goes with the frame.
    frame->image = frame->yInverted ? view.mirrored(false, true) : view.copy();
    frame->owner->frameFinished(frame);
}

void onFailed(void *data, zwlr_screencopy_frame_v1 *)
{
    static_cast<Frame *>(data)->fail(QStringLiteral("the compositor could not copy the screen"));
}

void onDamage(void *, zwlr_screencopy_frame_v1 *, uint32_t, uint32_t, uint32_t, uint32_t)
{
}

void onDmabuf(void *, zwlr_screencopy_frame_v1 *, uint32_t, uint32_t, uint32_t)
{
}

void onBufferDone(void *, zwlr_screencopy_frame_v1 *)
{
}

const zwlr_screencopy_frame_v1_listener frameListener {
    onBuffer, onFlags, onReady, onFailed, onDamage, onDmabuf, onBufferDone};

} // namespace

WaylandScreenCapture::WaylandScreenCapture(WaylandConnection &connection, QObject *parent)
    : QObject(parent), connection(connection)
{
    connect(&connection, &WaylandConnection::listed, this, &WaylandScreenCapture::create);
    connect(&connection, &WaylandConnection::failed, this, [this](const QString &why) {
        reason = why;
        ready = false;
        answered = true;
        emit changed();
    });
    if (connection.isListed()) {
        create();
    }
}

WaylandScreenCapture::~WaylandScreenCapture()
{
    captures.clear();
    for (const std::unique_ptr<Output> &output : outputs) {
        wl_output_destroy(output->output);
    }
    if (manager) {
        zwlr_screencopy_manager_v1_destroy(manager);
    }
    if (shm) {
        wl_shm_destroy(shm);
    }
    connection.flush();
}

void WaylandScreenCapture::create()
{
    if (manager) {
        return;
    }
    if (!connection.advertised(WaylandFacilities::screencopy)) {
        reason = QStringLiteral("the compositor offers no screen copying");
        answered = true;
        emit changed();
        return;
    }
    manager = static_cast<zwlr_screencopy_manager_v1 *>(
        connection.bind(&zwlr_screencopy_manager_v1_interface, 1));
    shm = static_cast<wl_shm *>(connection.bind(&wl_shm_interface, 1));
    for (void *bound : connection.bindAll(&wl_output_interface, 2)) {
        auto output = std::make_unique<Output>();
        output->owner = this;
        output->output = static_cast<wl_output *>(bound);
        wl_output_add_listener(output->output, &outputListener, output.get());
        outputs.push_back(std::move(output));
    }
    // The outputs' positions and modes come before the sync's answer.
    connection.sync([this] {
        ready = shm && !outputs.empty() && connection.failure().isEmpty();
        reason = ready ? QString() : QStringLiteral("the compositor has no output to copy");
        answered = true;
        emit changed();
    });
    connection.flush();
}

bool WaylandScreenCapture::isAvailable() const
{
    return ready && connection.failure().isEmpty();
}

QString WaylandScreenCapture::unavailableReason() const
{
    return connection.failure().isEmpty() ? reason : connection.failure();
}

WaylandScreenCapture::Output *WaylandScreenCapture::outputFor(
    const QScreen *screen, int count) const
{
    // XWayland lays its screens out as the compositor lays out the outputs.
    const QPoint position = screen->geometry().topLeft();
    for (const std::unique_ptr<Output> &output : outputs) {
        if (output->position == position) {
            return output.get();
        }
    }
    return count == 1 && outputs.size() == 1 ? outputs.front().get() : nullptr;
}

void WaylandScreenCapture::captureAllScreens(
    const QList<QScreen *> &screens, std::function<void(ScreenCaptureResult)> completion)
{
    if (!isAvailable()) {
        ScreenCaptureResult result;
        result.error = unavailableReason();
        result.denied = true;
        completion(std::move(result));
        return;
    }
    auto capture = std::make_unique<Capture>();
    capture->completion = std::move(completion);
    for (QScreen *screen : screens) {
        auto frame = std::make_unique<Frame>();
        frame->owner = this;
        frame->shm = shm;
        frame->screen = screen;
        Output *output = outputFor(screen, int(screens.size()));
        if (!output) {
            frame->error = QStringLiteral("no output of the compositor lies where screen %1 is")
                               .arg(screen->name());
            frame->finished = true;
        } else {
            frame->frame = zwlr_screencopy_manager_v1_capture_output(manager, 0, output->output);
            zwlr_screencopy_frame_v1_add_listener(frame->frame, &frameListener, frame.get());
        }
        capture->frames.push_back(std::move(frame));
    }
    connection.flush();
    Capture *running = capture.get();
    capture->limit.setSingleShot(true);
    connect(&capture->limit, &QTimer::timeout, this, [this, running] {
        for (const std::unique_ptr<Frame> &frame : running->frames) {
            if (!frame->finished) {
                frame->error = QStringLiteral("the compositor did not copy the screen in time");
                frameFinished(frame.get());
                return;
            }
        }
    });
    capture->limit.start(captureLimitMs);
    captures.push_back(std::move(capture));
    // Every frame may have failed at once (no output for any screen).
    if (!running->frames.empty()) {
        frameFinished(nullptr);
    }
}

void WaylandScreenCapture::frameFinished(Frame *frame)
{
    if (frame) {
        frame->finished = true;
    }
    for (auto it = captures.begin(); it != captures.end(); ++it) {
        Capture *capture = it->get();
        bool all = true;
        for (const std::unique_ptr<Frame> &each : capture->frames) {
            all = all && each->finished;
        }
        if (!all) {
            continue;
        }
        ScreenCaptureResult result;
        for (const std::unique_ptr<Frame> &each : capture->frames) {
            if (!each->error.isEmpty()) {
                result.error = each->error;
                continue;
            }
            ScreenImage shot;
            shot.screen = each->screen;
            shot.screenName = each->screen ? each->screen->name() : QString();
            shot.geometry = each->screen ? each->screen->geometry() : QRect();
            shot.image = each->image;
            shot.image.setDevicePixelRatio(each->screen ? each->screen->devicePixelRatio() : 1.0);
            result.images.push_back(std::move(shot));
        }
        if (!result.error.isEmpty()) {
            result.images.clear();
        }
        std::unique_ptr<Capture> done = std::move(*it);
        captures.erase(it);
        // From the event loop, as the interface promises of asynchronous sources.
        QTimer::singleShot(
            0, this, [completion = done->completion, result] { completion(result); });
        done.reset();
        return;
    }
}
