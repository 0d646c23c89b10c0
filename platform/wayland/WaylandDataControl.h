#pragma once

#include "platform/desktop/ClipboardControl.h"
#include "platform/desktop/DesktopBackend.h"

#include <QObject>
#include <QSocketNotifier>

#include <array>
#include <memory>
#include <vector>

class WaylandConnection;
struct wl_seat;
struct zwlr_data_control_device_v1;
struct zwlr_data_control_manager_v1;
struct zwlr_data_control_offer_v1;
struct zwlr_data_control_source_v1;

// A pipe's "data or end of file" as a signal a coroutine can await: QSocketNotifier's own carries
// a private tag that QCoro cannot pass on.
class PipeReadiness : public QObject
{
    Q_OBJECT
public:
    explicit PipeReadiness(int fd);

signals:
    void ready();

private:
    QSocketNotifier notifier;
};

// The clipboard and PRIMARY through wlroots' data-control: set, restored and read with no
// window of ours focused, which the XWayland clipboard cannot promise (the compositor hands an
// X11 selection to Wayland clients only as its own window manager sees fit).
class WaylandDataControl
    : public QObject
    , public ClipboardControl
{
    Q_OBJECT
public:
    // The device is made as soon as the connection has listed the globals.
    explicit WaylandDataControl(WaylandConnection &connection, QObject *parent = nullptr);
    ~WaylandDataControl() override;

    bool isReady() const;
    // Ready, or known not to be.
    bool settled() const { return state != State::Waiting; }
    // PRIMARY came with the compositor's version 2.
    bool hasPrimary() const;
    QString failure() const;

    QStringList offeredTypes(Selection selection) const override;
    QCoro::Task<std::optional<QByteArray>> read(Selection selection, QString type) override;
    void write(Selection selection, const Contents &contents) override;
    bool holdsOwn(Selection selection) const override;
    quint64 ownerChanges(Selection selection) const override { return changes[index(selection)]; }
    // Other programs' reads of what we put on either selection.
    SelectionReads reads() const { return readsSoFar; }

    // The listener callbacks of libwayland; not for callers.
    struct Offer
    {
        zwlr_data_control_offer_v1 *offer = nullptr;
        QStringList types;
    };
    struct Source
    {
        WaylandDataControl *owner = nullptr;
        zwlr_data_control_source_v1 *source = nullptr;
        Contents contents;
    };
    void introduce(zwlr_data_control_offer_v1 *offer);
    void offerType(zwlr_data_control_offer_v1 *offer, const char *type);
    void select(Selection selection, zwlr_data_control_offer_v1 *offer);
    void deviceFinished();
    void send(Source *source, const char *type, int fd);
    void cancel(Source *source);

signals:
    // Ready, or gone.
    void changed();

private:
    void create();
    void fail(const QString &why);
    void dropOffer(Offer *offer);
    static int index(Selection selection) { return selection == Selection::Primary ? 1 : 0; }

    WaylandConnection &connection;
    wl_seat *seat = nullptr;
    zwlr_data_control_manager_v1 *manager = nullptr;
    zwlr_data_control_device_v1 *device = nullptr;
    std::vector<std::unique_ptr<Offer>> offers;
    std::array<Offer *, 2> current {};
    // Changes with each selection event, so a read can tell it still reads the same one.
    std::array<quint64, 2> generation {};
    // Selection events once ready: the first ones tell what was selected before we came.
    std::array<quint64, 2> changes {};
    std::array<std::unique_ptr<Source>, 2> own;
    enum class State { Waiting, Ready, Failed };
    // Ready only once the compositor has taken the binding without a protocol error.
    State state = State::Waiting;
    QString reason = QStringLiteral("the compositor has not answered yet");
    SelectionReads readsSoFar;
};
