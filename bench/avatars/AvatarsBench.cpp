// A regression check of HaldenKit's avatars at a scale the app never shows (it shows no avatar):
// 200 different 1024 × 1024 PNGs served over HTTP on 127.0.0.1, shown as 64-pixel avatars. The
// figures are printed, not held to a goal. Figures: the longest stretch the GUI thread
// spends away from its event loop while the pictures arrive (a 1 ms heartbeat timer's longest
// gap), and the time from the window's creation until the X server has the last picture drawn
// (DAMAGE after the last one loaded). The peer is the plain Qt way: a QLabel per person, the
// reply decoded and scaled on the GUI thread.

#include "HaldenKit/Components/Avatar.h"
#include "HaldenKit/Components/AvatarImageLoader.h"
#include "bench/support/BenchFigures.h"
#include "bench/support/DamageProbe.h"

#include <QApplication>
#include <QBuffer>
#include <QEventLoop>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QtConcurrent>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <random>

namespace {

using Clock = std::chrono::steady_clock;

using bench::smoke;

using bench::ms;

// With AVATARS_TRACE set, every event the GUI thread handles is timed, so that each gap of the
// heartbeat over 4 ms is printed with the events that filled it (type, receiver, wall time, the
// widgets' paints inside, the thread's own CPU time): a gap with little CPU was spent waiting
// for a core or for the X server, one with none was spent outside any event.
struct Handled
{
    Clock::time_point start;
    Clock::time_point end;
    int type;
    const char *receiver;
    double paintsMs; // of the widgets' paint events inside it
    double cpuMs; // the GUI thread's own CPU time in it
};
double threadCpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}
double paintsMs = 0;
std::vector<Handled> handled;
bool tracing = false;

class TracingApplication : public QApplication
{
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override
    {
        if (!tracing || QThread::currentThread() != thread()) {
            return QApplication::notify(receiver, event);
        }
        if (depth > 0) {
            if (event->type() != QEvent::Paint) {
                return QApplication::notify(receiver, event);
            }
            const auto start = Clock::now();
            const bool result = QApplication::notify(receiver, event);
            paintsMs += ms(start, Clock::now());
            return result;
        }
        paintsMs = 0;
        const double cpu = threadCpuMs();
        ++depth;
        const auto start = Clock::now();
        const int type = event->type();
        const char *name = receiver->metaObject()->className();
        const bool result = QApplication::notify(receiver, event);
        handled.push_back({start, Clock::now(), type, name, paintsMs, threadCpuMs() - cpu});
        --depth;
        return result;
    }

private:
    int depth = 0;
};

// A photograph-like picture: a gradient, soft shapes and grain, so each PNG is large and costs
// a real decode.
QByteArray makePicture(int index, int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    QRandomGenerator random(quint32(index) + 1);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, side, side);
    gradient.setColorAt(0, QColor::fromHsv((index * 37) % 360, 120, 230));
    gradient.setColorAt(1, QColor::fromHsv((index * 37 + 140) % 360, 200, 90));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 40; ++i) {
        painter.setBrush(QColor::fromHsv(random.bounded(360), 150, 200, 90));
        const int r = random.bounded(side / 16, side / 4);
        painter.drawEllipse(QPoint(random.bounded(side), random.bounded(side)), r, r);
    }
    painter.end();
    for (int y = 0; y < side; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < side; ++x) {
            const int grain = int(random.bounded(9)) - 4;
            const QRgb p = line[x];
            line[x] = qRgb(qBound(0, qRed(p) + grain, 255), qBound(0, qGreen(p) + grain, 255),
                qBound(0, qBlue(p) + grain, 255));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// An HTTP server on 127.0.0.1 with a thread of its own, which reads each request there.
class LoopbackServer : public QObject
{
public:
    ~LoopbackServer() override { Q_ASSERT(!thread.isRunning()); }
    QString url(int index) const
    {
        return QStringLiteral("http://127.0.0.1:%1/%2.png").arg(port).arg(index);
    }

protected:
    // Listens, then runs started on the server's thread before returning.
    void start(const std::function<void()> &started = {})
    {
        thread.start();
        moveToThread(&thread);
        QMetaObject::invokeMethod(
            this,
            [&] {
                listen();
                if (started) {
                    started();
                }
            },
            Qt::BlockingQueuedConnection);
    }
    // Called by the derived class's destructor, while readable() can still be called:
    // stopping runs on the server's thread, then the thread ends.
    void stop(const std::function<void()> &stopping = {})
    {
        QMetaObject::invokeMethod(
            this,
            [&] {
                if (stopping) {
                    stopping();
                }
                server.reset();
            },
            Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
    }
    // A connection has bytes to read.
    virtual void readable(QTcpSocket *socket) = 0;

    std::unique_ptr<QTcpServer> server;

private:
    void listen()
    {
        server = std::make_unique<QTcpServer>();
        server->listen(QHostAddress::LocalHost, 0);
        port = server->serverPort();
        QObject::connect(server.get(), &QTcpServer::newConnection, server.get(), [this] {
            while (QTcpSocket *socket = server->nextPendingConnection()) {
                QObject::connect(
                    socket, &QTcpSocket::readyRead, socket, [this, socket] { readable(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    QThread thread;
    quint16 port = 0;
};

// GET /<n>.png answers picture n, one request per connection.
class PictureServer : public LoopbackServer
{
public:
    explicit PictureServer(std::vector<QByteArray> pictures) : pictures(std::move(pictures))
    {
        start();
    }
    ~PictureServer() override { stop(); }

private:
    void readable(QTcpSocket *socket) override
    {
        const QByteArray request = socket->peek(4096);
        if (!request.contains("\r\n\r\n")) {
            return;
        }
        socket->readAll();
        const QByteArray path = request.split(' ').value(1);
        bool ok = false;
        const int index = path.mid(1, path.indexOf('.') - 1).toInt(&ok);
        if (!ok || index < 0 || size_t(index) >= pictures.size()) {
            socket->write(
                "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        } else {
            const QByteArray &body = pictures[size_t(index)];
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: "
                + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n");
            socket->write(body);
        }
        socket->disconnectFromHost();
    }

    std::vector<QByteArray> pictures;
};

// The longest gap between beats of a 1 ms timer: how long the GUI thread was kept busy.
class Heartbeat
{
public:
    Heartbeat()
    {
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(1);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const auto now = Clock::now();
            if (tracing && last && ms(*last, now) > 4) {
                gaps.push_back({*last, now});
            }
            if (last && ms(*last, now) > longest) {
                longest = ms(*last, now);
                if (qEnvironmentVariableIsSet("AVATARS_TRACE")) {
                    std::fprintf(stderr, "gap %.1f ms ending at %.1f (monotonic %.6f s)\n", longest,
                        ms(origin, now),
                        std::chrono::duration<double>(now.time_since_epoch()).count());
                }
            }
            last = now;
        });
    }
    void start()
    {
        last.reset();
        longest = 0;
        timer.start();
    }
    double stop()
    {
        timer.stop();
        return longest;
    }

private:
    QTimer timer;
    std::optional<Clock::time_point> last;
    double longest = 0;

public:
    Clock::time_point origin = Clock::now();
    std::vector<std::pair<Clock::time_point, Clock::time_point>> gaps;
};

// How often the kernel took the calling thread off its core while it could still run.
long involuntarySwitches()
{
    QFile status(QStringLiteral("/proc/thread-self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("nonvoluntary_ctxt_switches:")) {
            return line.mid(line.indexOf(':') + 1).trimmed().toLong();
        }
    }
    return -1;
}

void printGaps(const Heartbeat &heartbeat)
{
    for (const auto &[from, to] : heartbeat.gaps) {
        std::fprintf(stderr, "gap %.2f ms at %.1f:", ms(from, to), ms(heartbeat.origin, from));
        double covered = 0;
        for (const Handled &h : handled) {
            if (h.end <= from || h.start >= to) {
                continue;
            }
            const double d = ms(std::max(h.start, from), std::min(h.end, to));
            covered += d;
            if (d >= 0.2) {
                std::fprintf(stderr, " [%d %s %.2f paints %.2f cpu %.2f]", h.type, h.receiver, d,
                    h.paintsMs, h.cpuMs);
            }
        }
        std::fprintf(stderr, " covered %.2f\n", covered);
    }
}

struct Figures
{
    double longestStallMs = -1;
    double allShownMs = -1;
};

// A window of count people; arrived is called as each picture is handed to its widget, before
// it is drawn.
struct Subject
{
    std::unique_ptr<QWidget> window;
    std::shared_ptr<int> loaded = std::make_shared<int>(0);
    std::shared_ptr<std::function<void(int)>> arrived
        = std::make_shared<std::function<void(int)>>();
};

Subject ours(const PictureServer &server, int count)
{
    Subject subject;
    subject.window = std::make_unique<QWidget>();
    auto *grid = new QGridLayout(subject.window.get());
    for (int i = 0; i < count; ++i) {
        auto *avatar = HUI::Avatar::image(server.url(i));
        avatar->size(HUI::AvatarSize::s64);
        QObject::connect(avatar, &HUI::Avatar::phaseChanged, avatar,
            [loaded = subject.loaded, arrived = subject.arrived](auto phase) {
                if (phase == HUI::Avatar::Phase::loaded) {
                    (*arrived)(++*loaded);
                }
            });
        grid->addWidget(avatar, i / 20, i % 20);
    }
    return subject;
}

Subject peer(const PictureServer &server, int count)
{
    Subject subject;
    subject.window = std::make_unique<QWidget>();
    auto *grid = new QGridLayout(subject.window.get());
    auto *network = new QNetworkAccessManager(subject.window.get());
    for (int i = 0; i < count; ++i) {
        auto *label = new QLabel;
        label->setFixedSize(64, 64);
        grid->addWidget(label, i / 20, i % 20);
        QNetworkReply *reply = network->get(QNetworkRequest(QUrl(server.url(i))));
        QObject::connect(reply, &QNetworkReply::finished, label,
            [reply, label, loaded = subject.loaded, arrived = subject.arrived] {
                reply->deleteLater();
                const QImage image = QImage::fromData(reply->readAll());
                label->setPixmap(QPixmap::fromImage(image.scaled(
                    64, 64, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)));
                (*arrived)(++*loaded);
            });
    }
    return subject;
}

Figures run(const PictureServer &server, int count, bool isPeer)
{
    Figures figures;
    bench::DamageProbe probe;
    if (!probe.ok()) {
        std::fprintf(stderr, "avatars_bench needs an X server with DAMAGE\n");
        return figures;
    }
    HUI::AvatarImageLoader::shared().clearCache();
    handled.clear();
    Heartbeat heartbeat;
    const auto start = Clock::now();
    heartbeat.origin = start;
    Subject subject = isPeer ? peer(server, count) : ours(server, count);
    subject.window->move(40, 40);
    subject.window->show();
    probe.watchWindow(xcb_window_t(subject.window->winId()));
    probe.mark(start);
    // The stall that counts is while pictures arrive, from the window's first drawing or the
    // first picture, whichever comes first; not the window's own first layout.
    bool beating = false;
    bool allArrived = false;
    long switchesBefore = 0;
    *subject.arrived = [&](int loaded) {
        if (!beating) {
            heartbeat.start();
            switchesBefore = involuntarySwitches();
            beating = true;
        }
        if (loaded == count) {
            allArrived = true;
            probe.mark();
        }
    };
    // A real event loop, as the application runs: the heartbeat's timer then fires whenever
    // the thread is free, which a loop spinning processEvents() would not let it.
    QEventLoop loop;
    QTimer watch;
    watch.setInterval(2);
    QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
        if (!beating && probe.damageAfterMark()) {
            heartbeat.start();
            switchesBefore = involuntarySwitches();
            beating = true;
        }
        if ((allArrived && probe.damageAfterMark())
            || Clock::now() > start + std::chrono::seconds(60)) {
            loop.quit();
        }
    });
    watch.start();
    loop.exec();
    if (!allArrived) {
        std::fprintf(stderr, "only %d of %d pictures arrived\n", *subject.loaded, count);
        return figures;
    }
    if (const auto drawn = probe.damageAfterMark()) {
        figures.allShownMs = ms(start, *drawn);
    }
    *subject.arrived = [](int) {};
    figures.longestStallMs = heartbeat.stop();
    if (tracing) {
        printGaps(heartbeat);
        std::fprintf(stderr, "GUI thread preempted %ld times while the pictures arrived\n",
            involuntarySwitches() - switchesBefore);
    }
    return figures;
}

void BM_DecodeOne(benchmark::State &state)
{
    const QByteArray picture = makePicture(0, 1024);
    for (auto _ : state) {
        benchmark::DoNotOptimize(HUI::decodeAvatarImage(picture, QSize(64, 64)));
    }
}
BENCHMARK(BM_DecodeOne)->Unit(benchmark::kMillisecond)->Iterations(smoke() ? 1 : 10);

// A server whose pictures never finish: it answers each request with its headers and then a
// byte a second, on a thread of its own, so that its avatars stay loading however slowly the
// frames run (under valgrind, a silent one would reach the loader's transfer timeout).
class SilentServer : public LoopbackServer
{
public:
    SilentServer()
    {
        start([this] {
            trickle = std::make_unique<QTimer>();
            QObject::connect(trickle.get(), &QTimer::timeout, server.get(), [this] {
                for (QTcpSocket *socket : server->findChildren<QTcpSocket *>()) {
                    if (socket->property("answered").toBool()) {
                        socket->write("x");
                    }
                }
            });
            trickle->start(1000);
        });
    }
    ~SilentServer() override
    {
        stop([this] { trickle.reset(); });
    }

private:
    void readable(QTcpSocket *socket) override
    {
        if (socket->peek(4096).contains("\r\n\r\n")) {
            socket->readAll();
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\n"
                          "Content-Length: 100000\r\n\r\n");
            socket->setProperty("answered", true);
        }
    }

    std::unique_ptr<QTimer> trickle;
};

// The GUI thread's share of one frame while 200 avatars load: each loading one's spinner
// turned, then the repaints they asked for (batched once the turn's events are handled) painted
// into the window's backing store and flushed, as the event loop does it.
void loadingFrame(int &tick, const std::vector<HUI::Avatar *> &avatars)
{
    ++tick;
    for (HUI::Avatar *avatar : avatars) {
        if (avatar->phase() == HUI::Avatar::Phase::loading) {
            avatar->loadingTurn()->setCurrentTime(tick * 16 % 1000);
        }
    }
    // The first pass gathers the repaints into update requests, the second paints them.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents();
}

// The frames that count, apart from the warm-up for profiling them alone:
// valgrind --tool=callgrind --toggle-collect='*measuredFrame*'.
[[gnu::noinline]] void measuredFrame(int &tick, const std::vector<HUI::Avatar *> &avatars)
{
    loadingFrame(tick, avatars);
}

// Frames of a grid of 200 avatars of which `shown` (picked at random, as pictures arrive in no
// order) already show their picture and the others still load.
void loadingFrames(benchmark::State &state, int shown)
{
    SilentServer server;
    const int side = int(std::ceil(64 * qApp->devicePixelRatio()));
    QImage picture(side, side, QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(200, 120, 60));
    QList<int> order;
    for (int i = 0; i < 200; ++i) {
        order << i;
    }
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    for (int i : order.mid(0, shown)) {
        HUI::AvatarImageLoader::shared().insert(QUrl(server.url(i)), QSize(side, side), picture);
    }
    QWidget window;
    auto *grid = new QGridLayout(&window);
    std::vector<HUI::Avatar *> avatars;
    // Paints of avatars, counted so that a frame which drew nothing cannot pass for a fast one.
    int painted = 0;
    struct PaintCounter : QObject
    {
        int *count;
        explicit PaintCounter(int *count) : count(count) { }
        bool eventFilter(QObject *, QEvent *event) override
        {
            *count += event->type() == QEvent::Paint ? 1 : 0;
            return false;
        }
    } counter(&painted);
    for (int i = 0; i < 200; ++i) {
        auto *avatar = HUI::Avatar::image(server.url(i));
        avatar->size(HUI::AvatarSize::s64);
        avatar->installEventFilter(&counter);
        grid->addWidget(avatar, i / 20, i % 20);
        avatars.push_back(avatar);
    }
    window.move(40, 40);
    window.show();
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (painted < 200 && Clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    const auto loading = std::count_if(avatars.begin(), avatars.end(),
        [](HUI::Avatar *avatar) { return avatar->phase() == HUI::Avatar::Phase::loading; });
    int tick = 0;
    const auto frame = [&] { loadingFrame(tick, avatars); };
    // A whole turn first: what is drawn once (the shadows, each step of the spinner) is left out.
    while (tick * 16 < 1000) {
        frame();
    }
    painted = 0;
    for (auto _ : state) {
        measuredFrame(tick, avatars);
    }
    if (loading != 200 - shown || painted < int(state.iterations() * loading)) {
        state.SkipWithError(("the frames did not paint every loading avatar: "
            + std::to_string(painted) + " paints of " + std::to_string(loading))
                                .c_str());
    }
    HUI::AvatarImageLoader::shared().clearCache();
}

void BM_LoadingFrame(benchmark::State &state)
{
    loadingFrames(state, 0);
}
BENCHMARK(BM_LoadingFrame)->Unit(benchmark::kMillisecond)->Iterations(smoke() ? 1 : 100);

// Later in the same page: half the pictures shown, the spinners left lie scattered among them.
void BM_LoadingFrameHalfShown(benchmark::State &state)
{
    loadingFrames(state, 100);
}
BENCHMARK(BM_LoadingFrameHalfShown)->Unit(benchmark::kMillisecond)->Iterations(smoke() ? 1 : 100);

} // namespace

int main(int argc, char **argv)
{
    TracingApplication app(argc, argv);
    tracing = qEnvironmentVariableIsSet("AVATARS_TRACE");
    if (tracing) {
        handled.reserve(1 << 20);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // For profiling the loading frame alone.
    if (qEnvironmentVariableIsSet("AVATARS_BENCHMARKS_ONLY")) {
        return 0;
    }
    const int count = smoke() ? 20 : 200;
    QList<int> indices;
    for (int i = 0; i < count; ++i) {
        indices << i;
    }
    const QList<QByteArray> made
        = QtConcurrent::blockingMapped(indices, [](int i) { return makePicture(i, 1024); });
    qint64 bytes = 0;
    for (const QByteArray &picture : made) {
        bytes += picture.size();
    }
    std::printf("%d pictures, %.1f MB of PNG\n", count, double(bytes) / 1e6);
    std::fflush(stdout);
    PictureServer server(std::vector<QByteArray>(made.begin(), made.end()));
    const Figures mine = run(server, count, false);
    bench::printHeadline("avatars_longest_gui_stall", mine.longestStallMs, "ms", 2);
    bench::printHeadline("avatars_all_shown", mine.allShownMs, "ms");
    if (!smoke() && !qEnvironmentVariableIsSet("AVATARS_OURS_ONLY")) {
        const Figures plain = run(server, count, true);
        bench::printHeadline("qlabel_avatars_longest_gui_stall", plain.longestStallMs, "ms", 2);
        bench::printHeadline("qlabel_avatars_all_shown", plain.allShownMs, "ms");
    }
    return mine.allShownMs > 0 ? 0 : 1;
}
