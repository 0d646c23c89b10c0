#pragma once

#include "platform/capture/ScreenCaptureSource.h"

#include <QObject>

#include <memory>
#include <vector>

class WaylandConnection;
struct wl_output;
struct wl_shm;
struct zwlr_screencopy_frame_v1;
struct zwlr_screencopy_manager_v1;

// The screens' pixels through wlroots' screencopy, one frame per output, into shared memory:
// the XWayland root window Tavrin's windows sit on shows nothing of the Wayland clients.
class WaylandScreenCapture
    : public QObject
    , public ScreenCaptureSource
{
    Q_OBJECT
public:
    // Binds the manager, the shared memory and the outputs once the connection lists them.
    explicit WaylandScreenCapture(WaylandConnection &connection, QObject *parent = nullptr);
    ~WaylandScreenCapture() override;

    QString name() const override { return QStringLiteral("wayland"); }
    bool isAvailable() const override;
    QString unavailableReason() const override;
    // Able to copy, or known not to be.
    bool settled() const { return answered; }
    void captureAllScreens(const QList<QScreen *> &screens,
        std::function<void(ScreenCaptureResult)> completion) override;

    // The listener callbacks of libwayland; not for callers.
    struct Output
    {
        WaylandScreenCapture *owner = nullptr;
        wl_output *output = nullptr;
        QPoint position;
        QSize size;
    };
    struct Frame;
    void frameFinished(Frame *frame);

signals:
    void changed();

private:
    struct Capture;
    void create();
    Output *outputFor(const QScreen *screen, int count) const;

    WaylandConnection &connection;
    zwlr_screencopy_manager_v1 *manager = nullptr;
    wl_shm *shm = nullptr;
    std::vector<std::unique_ptr<Output>> outputs;
    std::vector<std::unique_ptr<Capture>> captures;
    bool ready = false;
    bool answered = false;
    QString reason = QStringLiteral("the compositor has not answered yet");
};
