#include "platform/wayland/WaylandDataControl.h"

#include "platform/core/Clock.h"
#include "platform/wayland/WaylandConnection.h"
#include "platform/wayland/WaylandFacilities.h"

#include "wlr-data-control-unstable-v1-client-protocol.h"

#include <QCoro/QCoroSignal>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

using namespace std::chrono_literals;

namespace {

// An owner that has not sent its data by then will not: a frozen program must not hold the
// paste up for long.
constexpr qint64 readLimitMs = 2000;
constexpr qint64 writeLimitMs = 5000;
constexpr qsizetype chunk = 64 * 1024;

// Writes one answer to a reader's pipe from the event loop and closes it; deletes itself.
class PipeWriter : public QObject
{
public:
    PipeWriter(int fd, QByteArray bytes, QObject *parent)
        : QObject(parent), fd(fd), bytes(std::move(bytes)), notifier(fd, QSocketNotifier::Write)
    {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        connect(&notifier, &QSocketNotifier::activated, this, &PipeWriter::writeSome);
        QTimer::singleShot(writeLimitMs, this, [this] { finish(); });
    }
    ~PipeWriter() override { ::close(fd); }

private:
    void writeSome()
    {
        while (written < bytes.size()) {
            const ssize_t n = ::write(
                fd, bytes.constData() + written, size_t(std::min(chunk, bytes.size() - written)));
            if (n < 0) {
                if (errno == EAGAIN || errno == EINTR) {
                    return;
                }
                break;
            }
            written += n;
        }
        finish();
    }
    void finish()
    {
        notifier.setEnabled(false);
        deleteLater();
    }

    int fd;
    QByteArray bytes;
    qsizetype written = 0;
    QSocketNotifier notifier;
};

void onOffer(void *data, zwlr_data_control_offer_v1 *offer, const char *type)
{
    static_cast<WaylandDataControl *>(data)->offerType(offer, type);
}

const zwlr_data_control_offer_v1_listener offerListener {onOffer};

void onDataOffer(void *data, zwlr_data_control_device_v1 *, zwlr_data_control_offer_v1 *offer)
{
    static_cast<WaylandDataControl *>(data)->introduce(offer);
}

void onSelection(void *data, zwlr_data_control_device_v1 *, zwlr_data_control_offer_v1 *offer)
{
    static_cast<WaylandDataControl *>(data)->select(ClipboardControl::Selection::Clipboard, offer);
}

void onFinished(void *data, zwlr_data_control_device_v1 *)
{
    static_cast<WaylandDataControl *>(data)->deviceFinished();
}

void onPrimarySelection(
    void *data, zwlr_data_control_device_v1 *, zwlr_data_control_offer_v1 *offer)
{
    static_cast<WaylandDataControl *>(data)->select(ClipboardControl::Selection::Primary, offer);
}

const zwlr_data_control_device_v1_listener deviceListener {
    onDataOffer, onSelection, onFinished, onPrimarySelection};

void onSend(void *data, zwlr_data_control_source_v1 *, const char *type, int32_t fd)
{
    auto *source = static_cast<WaylandDataControl::Source *>(data);
    source->owner->send(source, type, fd);
}

void onCancelled(void *data, zwlr_data_control_source_v1 *)
{
    auto *source = static_cast<WaylandDataControl::Source *>(data);
    source->owner->cancel(source);
}

const zwlr_data_control_source_v1_listener sourceListener {onSend, onCancelled};

} // namespace

PipeReadiness::PipeReadiness(int fd) : notifier(fd, QSocketNotifier::Read)
{
    connect(&notifier, &QSocketNotifier::activated, this, &PipeReadiness::ready);
}

WaylandDataControl::WaylandDataControl(WaylandConnection &connection, QObject *parent)
    : QObject(parent), connection(connection)
{
    connect(&connection, &WaylandConnection::listed, this, &WaylandDataControl::create);
    connect(&connection, &WaylandConnection::failed, this, &WaylandDataControl::fail);
    if (connection.isListed()) {
        create();
    }
}

WaylandDataControl::~WaylandDataControl()
{
    for (std::unique_ptr<Source> &source : own) {
        if (source) {
            zwlr_data_control_source_v1_destroy(source->source);
        }
    }
    for (const std::unique_ptr<Offer> &offer : offers) {
        zwlr_data_control_offer_v1_destroy(offer->offer);
    }
    if (device) {
        zwlr_data_control_device_v1_destroy(device);
    }
    if (manager) {
        zwlr_data_control_manager_v1_destroy(manager);
    }
    if (seat) {
        wl_seat_destroy(seat);
    }
    connection.flush();
}

void WaylandDataControl::create()
{
    if (device) {
        return;
    }
    if (!connection.advertised(WaylandFacilities::dataControl)) {
        fail(QStringLiteral("the compositor offers no clipboard control"));
        return;
    }
    if (!connection.advertised("wl_seat")) {
        fail(QStringLiteral("the compositor has no seat"));
        return;
    }
    seat = static_cast<wl_seat *>(connection.bind(&wl_seat_interface, 1));
    manager = static_cast<zwlr_data_control_manager_v1 *>(
        connection.bind(&zwlr_data_control_manager_v1_interface, 2));
    device = zwlr_data_control_manager_v1_get_data_device(manager, seat);
    zwlr_data_control_device_v1_add_listener(device, &deviceListener, this);
    connection.flush();
    connection.sync([this] {
        if (state == State::Waiting) {
            state = State::Ready;
            reason.clear();
            emit changed();
        }
    });
    connection.flush();
}

bool WaylandDataControl::isReady() const
{
    return state == State::Ready && device && connection.failure().isEmpty();
}

bool WaylandDataControl::hasPrimary() const
{
    return isReady()
        && zwlr_data_control_manager_v1_get_version(manager)
        >= ZWLR_DATA_CONTROL_DEVICE_V1_SET_PRIMARY_SELECTION_SINCE_VERSION;
}

QString WaylandDataControl::failure() const
{
    return connection.failure().isEmpty() ? reason : connection.failure();
}

void WaylandDataControl::introduce(zwlr_data_control_offer_v1 *offer)
{
    offers.push_back(std::make_unique<Offer>(Offer {offer, {}}));
    zwlr_data_control_offer_v1_add_listener(offer, &offerListener, this);
}

void WaylandDataControl::offerType(zwlr_data_control_offer_v1 *offer, const char *type)
{
    for (const std::unique_ptr<Offer> &known : offers) {
        if (known->offer == offer) {
            known->types.append(QString::fromUtf8(type));
            return;
        }
    }
}

void WaylandDataControl::select(Selection selection, zwlr_data_control_offer_v1 *offer)
{
    const int i = index(selection);
    Offer *previous = current[i];
    current[i] = nullptr;
    for (const std::unique_ptr<Offer> &known : offers) {
        if (known->offer == offer) {
            current[i] = known.get();
        }
    }
    ++generation[i];
    if (state == State::Ready) {
        ++changes[i];
    }
    if (previous && previous != current[0] && previous != current[1]) {
        dropOffer(previous);
    }
}

void WaylandDataControl::dropOffer(Offer *offer)
{
    zwlr_data_control_offer_v1_destroy(offer->offer);
    std::erase_if(
        offers, [offer](const std::unique_ptr<Offer> &known) { return known.get() == offer; });
}

void WaylandDataControl::deviceFinished()
{
    // The seat went away; the device is of no more use.
    for (Offer *&offer : current) {
        offer = nullptr;
    }
    for (const std::unique_ptr<Offer> &offer : offers) {
        zwlr_data_control_offer_v1_destroy(offer->offer);
    }
    offers.clear();
    zwlr_data_control_device_v1_destroy(device);
    device = nullptr;
    fail(QStringLiteral("the compositor withdrew the clipboard control of its seat"));
}

QStringList WaylandDataControl::offeredTypes(Selection selection) const
{
    const int i = index(selection);
    if (holdsOwn(selection)) {
        return own[i]->contents.keys();
    }
    return current[i] ? current[i]->types : QStringList();
}

QCoro::Task<std::optional<QByteArray>> WaylandDataControl::read(Selection selection, QString type)
{
    const int i = index(selection);
    if (holdsOwn(selection)) {
        const auto found = own[i]->contents.constFind(type);
        co_return found == own[i]->contents.constEnd() ? std::nullopt
                                                       : std::optional<QByteArray>(*found);
    }
    if (!isReady() || !current[i]) {
        co_return std::nullopt;
    }
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        co_return std::nullopt;
    }
    const quint64 readingGeneration = generation[i];
    zwlr_data_control_offer_v1_receive(current[i]->offer, type.toUtf8().constData(), fds[1]);
    connection.flush();
    // The owner holds the only write end now: end of file is the end of its answer.
    ::close(fds[1]);
    const int fd = fds[0];
    PipeReadiness readiness(fd);
    QByteArray bytes;
    QElapsedTimer waited;
    waited.start();
    bool complete = false;
    while (!complete) {
        char buffer[chunk];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            bytes.append(buffer, n);
            continue;
        }
        if (n == 0) {
            complete = true;
            break;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EAGAIN) {
            break;
        }
        const qint64 left = readLimitMs - waited.elapsed();
        if (left <= 0) {
            break;
        }
        co_await qCoro(&readiness, &PipeReadiness::ready, std::chrono::milliseconds(left));
    }
    ::close(fd);
    if (!complete || generation[i] != readingGeneration) {
        co_return std::nullopt;
    }
    co_return bytes;
}

void WaylandDataControl::write(Selection selection, const Contents &contents)
{
    if (!isReady()) {
        return;
    }
    const int i = index(selection);
    if (selection == Selection::Primary && !hasPrimary()) {
        return;
    }
    std::unique_ptr<Source> previous = std::move(own[i]);
    zwlr_data_control_source_v1 *source = nullptr;
    if (!contents.isEmpty()) {
        own[i] = std::make_unique<Source>(Source {this, nullptr, contents});
        source = zwlr_data_control_manager_v1_create_data_source(manager);
        own[i]->source = source;
        zwlr_data_control_source_v1_add_listener(source, &sourceListener, own[i].get());
        for (auto it = contents.constBegin(); it != contents.constEnd(); ++it) {
            zwlr_data_control_source_v1_offer(source, it.key().toUtf8().constData());
        }
    }
    if (selection == Selection::Primary) {
        zwlr_data_control_device_v1_set_primary_selection(device, source);
    } else {
        zwlr_data_control_device_v1_set_selection(device, source);
    }
    // The compositor cancels the old source itself; destroying it now is allowed and spares
    // the round trip.
    if (previous) {
        zwlr_data_control_source_v1_destroy(previous->source);
    }
    connection.flush();
}

bool WaylandDataControl::holdsOwn(Selection selection) const
{
    return own[index(selection)] != nullptr;
}

void WaylandDataControl::send(Source *source, const char *type, int fd)
{
    const auto found = source->contents.constFind(QString::fromUtf8(type));
    if (found == source->contents.constEnd()) {
        ::close(fd);
        return;
    }
    ++readsSoFar.count;
    readsSoFar.lastAtMs = Clock::shared().elapsedMs();
    new PipeWriter(fd, *found, this);
}

void WaylandDataControl::cancel(Source *source)
{
    // Another program set the selection: the copy the user made is theirs to keep.
    for (std::unique_ptr<Source> &owned : own) {
        if (owned.get() == source) {
            zwlr_data_control_source_v1_destroy(owned->source);
            owned.reset();
        }
    }
}

void WaylandDataControl::fail(const QString &why)
{
    reason = why;
    state = State::Failed;
    emit changed();
}
