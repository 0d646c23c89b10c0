/*
 * Fetches, decodes and caches avatar pictures across three kinds of thread. load() answers from
 * the cache or files a waiter under the URL and posts the fetch to the network thread; the body
 * comes back as a queued call to finished(), which groups the waiters by size and starts one pool
 * decode per group. The decoded picture is cached and then handed to the waiters. The table of
 * downloads and the cache are touched only on the loader's own thread, so they need no lock. Each
 * download carries an id, which tells its result from that of an earlier, cancelled download of
 * the same URL.
 */
#include "HaldenKit/Components/AvatarImageLoader.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFutureWatcher>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QtConcurrent>

#include <algorithm>
#include <vector>

namespace HUI {

namespace {

// The size is part of the key, so one URL at 40x40 and at 80x80 pixels makes two entries, each
// ready to draw without scaling.
QString cacheKey(const QUrl &url, QSize pixelSize)
{
    return url.toString(QUrl::FullyEncoded)
        + QStringLiteral("@%1x%2").arg(pixelSize.width()).arg(pixelSize.height());
}

// The cache's total cost, counted in bytes: an 80x80 picture at 4 bytes a pixel costs 25600, so
// about 655 of them fit.
constexpr int cacheBytes = 16 * 1024 * 1024;

// Averaging whole blocks of premultiplied pixels first leaves Qt a picture at most twice the
// target on each side to scale: transparent pixels give nothing of their colour to their
// neighbours, and a large picture is not scaled whole.
QImage shrunk(const QImage &source, QSize target)
{
    if (source.isNull() || target.isEmpty()) {
        return {};
    }
    // The block side is the largest that leaves no side below the target: 1000x800 to 60x48 gives
    // 16, so the blocks form a 62x50 picture that is then scaled to 60x48. The 8 columns left over
    // on the right are dropped. A source smaller than the target gives 0, raised to 1.
    const int k
        = std::max(1, std::min(source.width() / target.width(), source.height() / target.height()));
    QImage blocks;
    if (k == 1) {
        blocks = source;
    } else {
        const QImage::Format format = source.format();
        // The loop reads pixels as 32-bit QRgb values, so other formats are converted first. Only
        // ARGB32 still needs premultiplying.
        const bool direct = format == QImage::Format_RGB32 || format == QImage::Format_ARGB32
            || format == QImage::Format_ARGB32_Premultiplied;
        const QImage input = direct ? source : source.convertToFormat(QImage::Format_ARGB32);
        const bool straight = input.format() == QImage::Format_ARGB32;
        const int width = input.width() / k;
        const int height = input.height() / k;
        blocks = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
        if (blocks.isNull()) {
            return {};
        }
        // Four running sums for each output pixel, in the order alpha, red, green, blue; one row
        // of them is reused for each row of blocks.
        std::vector<quint32> sums(size_t(width) * 4);
        // The sums fit 32 bits for sides up to 4096: a block of 4096x4096 full values adds up to
        // 4278190080, and the rounding term of 8388608 still stays below 4294967296.
        const quint32 count = quint32(k) * quint32(k);
        for (int y = 0; y < height; ++y) {
            std::fill(sums.begin(), sums.end(), 0);
            for (int row = y * k; row < (y + 1) * k; ++row) {
                const auto *line = reinterpret_cast<const QRgb *>(input.constScanLine(row));
                for (int x = 0; x < width; ++x) {
                    quint32 *sum = &sums[size_t(x) * 4];
                    for (const QRgb *p = line + x * k, *end = p + k; p != end; ++p) {
                        const QRgb pixel = straight ? qPremultiply(*p) : *p;
                        sum[0] += qAlpha(pixel);
                        sum[1] += qRed(pixel);
                        sum[2] += qGreen(pixel);
                        sum[3] += qBlue(pixel);
                    }
                }
            }
            auto *out = reinterpret_cast<QRgb *>(blocks.scanLine(y));
            for (int x = 0; x < width; ++x) {
                const quint32 *sum = &sums[size_t(x) * 4];
                // Rounds to the nearest value: a total of 10 over 4 pixels gives 3. Using the same
                // rounding for all four channels keeps each colour no greater than its alpha, as
                // the premultiplied format requires.
                const auto mean
                    = [count](quint32 total) { return int((total + count / 2) / count); };
                out[x] = qRgba(mean(sum[1]), mean(sum[2]), mean(sum[3]), mean(sum[0]));
            }
        }
    }
    if (blocks.size() == target) {
        return blocks;
    }
    // Premultiplied before the smooth scaling, so transparent pixels do not tint their neighbours.
    // The target was already derived from the source's aspect, so ignoring it here distorts by
    // rounding at most.
    return blocks.convertToFormat(QImage::Format_ARGB32_Premultiplied)
        .scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace

QImage decodeAvatarImage(const QByteArray &bytes, QSize pixelSize)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize original = reader.size();
    // Refused before any pixel is decoded.
    if (!original.isValid() || original.width() > AvatarImageLoader::maximumSide
        || original.height() > AvatarImageLoader::maximumSide || pixelSize.isEmpty()) {
        return {};
    }
    // The smallest size of the same aspect that covers the square: 400x200 for 40x40 becomes
    // 80x40, and the crop below then starts at x = 20.
    const QSize filled = original.scaled(pixelSize, Qt::KeepAspectRatioByExpanding);
    QImage image;
    if (reader.format() == "jpeg") {
        // JPEG shrinks while it decodes. The other handlers decode whole and scale afterwards,
        // and Qt's scaling of a picture with straight alpha bleeds the colour of transparent
        // pixels into their neighbours.
        reader.setScaledSize(filled);
        image = reader.read();
    } else {
        image = shrunk(reader.read(), filled);
    }
    if (image.isNull()) {
        return {};
    }
    const QRect centre((image.width() - pixelSize.width()) / 2,
        (image.height() - pixelSize.height()) / 2, pixelSize.width(), pixelSize.height());
    // One format for whatever the handler produced, so painting needs no conversion and a cached
    // pixel takes 4 bytes.
    return image.copy(centre).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The loader's network side, on its own thread: a body is received and read there, so the GUI
// thread is handed one shared buffer per picture and never copies or waits for bytes.
class AvatarTransfers : public QObject
{
public:
    // bytes is nullopt when the transfer failed or was refused.
    using Done = std::function<void(quint64 id, const QUrl &url, std::optional<QByteArray> bytes)>;

    explicit AvatarTransfers(Done done) : done(std::move(done)) { }

    void fetch(quint64 id, const QUrl &url)
    {
        // Made on the first fetch instead of in the constructor, because fetch() runs on the
        // network thread and the manager must be created on the thread that uses it.
        if (!network) {
            network = new QNetworkAccessManager(this);
            network->setCookieJar(nullptr);
            network->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
            network->setTransferTimeout(AvatarImageLoader::transferTimeoutMs);
        }
        QNetworkRequest request(url);
        request.setMaximumRedirectsAllowed(AvatarImageLoader::maximumRedirects);
        request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(
            QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
        QNetworkReply *reply = network->get(request);
        replies.insert(id, reply);
        // A declared length is refused before the body arrives; a body without one is caught by
        // the bytes received, which pile up unread until the end. A reply that already has an
        // error is left alone, so it is not aborted twice.
        auto tooLarge = [reply] {
            if (reply->error() != QNetworkReply::NoError) {
                return false;
            }
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            return (length.isValid() && length.toLongLong() > AvatarImageLoader::maximumBodyBytes)
                || reply->bytesAvailable() > AvatarImageLoader::maximumBodyBytes;
        };
        connect(reply, &QNetworkReply::metaDataChanged, this, [reply, tooLarge] {
            if (tooLarge()) {
                reply->abort();
            }
        });
        connect(reply, &QNetworkReply::readyRead, this, [reply, tooLarge] {
            if (tooLarge()) {
                reply->abort();
            }
        });
        // Also runs after a refusal for size: the abort leaves an error on the reply, so bytes
        // stays empty and the waiters hear of a failure. A status outside 200 to 299 ends the same
        // way.
        connect(reply, &QNetworkReply::finished, this, [this, id, url, reply] {
            replies.remove(id);
            reply->deleteLater();
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            std::optional<QByteArray> bytes;
            if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300) {
                bytes = reply->readAll();
                // The limit itself is allowed: 5242880 bytes pass and one more is refused.
                if (bytes->size() > AvatarImageLoader::maximumBodyBytes) {
                    bytes.reset();
                }
            }
            done(id, url, std::move(bytes));
        });
    }

    // An id that has already finished is no longer in the table, so a late abort does nothing.
    void abort(quint64 id)
    {
        if (QNetworkReply *reply = replies.take(id)) {
            // Disconnected first, because abort() emits finished at once and that handler would
            // report a result nobody waits for.
            reply->disconnect(this);
            // A reply that failed reports its error before it finishes, and aborting it in
            // between reports a second one, which Qt logs as an internal problem.
            if (reply->error() == QNetworkReply::NoError) {
                reply->abort();
            }
            reply->deleteLater();
        }
    }

private:
    // Called on the network thread; the receiver has to move the result to its own.
    Done done;
    QNetworkAccessManager *network = nullptr;
    // Transfers in flight by download id, so that abort() can find them.
    QHash<quint64, QNetworkReply *> replies;
};

// Created on first use and never deleted, so no destructor runs during static teardown. The first
// call decides the thread the loader lives on, and with it where the callbacks run.
AvatarImageLoader &AvatarImageLoader::shared()
{
    static AvatarImageLoader *instance = new AvatarImageLoader;
    return *instance;
}

AvatarImageLoader::AvatarImageLoader() : networkThread(new QThread(this)), cache(cacheBytes)
{
    networkThread->setObjectName(QStringLiteral("AvatarImageLoader network"));
    // Made without a parent, since an object with a parent cannot be moved to another thread. Its
    // callback runs over there and only posts finished() back to the loader's thread.
    auto *worker
        = new AvatarTransfers([this](quint64 id, const QUrl &url, std::optional<QByteArray> bytes) {
              QMetaObject::invokeMethod(
                  this, [this, id, url, bytes] { finished(url, id, bytes); }, Qt::QueuedConnection);
          });
    worker->moveToThread(networkThread);
    transfers = worker;
    networkThread->start();
    // The network side goes on its own thread before the application does, so nothing of it
    // outlives the event dispatchers it was made with.
    qAddPostRoutine([] {
        AvatarImageLoader &loader = shared();
        if (!loader.networkThread->isRunning()) {
            return;
        }
        // The worker is deleted on its own thread, taking the manager with it, and only then does
        // that thread's event loop quit.
        QObject *worker = loader.transfers;
        QMetaObject::invokeMethod(
            worker,
            [worker] {
                delete worker;
                QThread::currentThread()->quit();
            },
            Qt::QueuedConnection);
        loader.networkThread->wait();
        // From here on load() answers with a null image and cancel() posts nothing.
        loader.transfers = nullptr;
    });
}

bool AvatarImageLoader::isFetchable(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

// Returns a copy that shares the pixels, so a later eviction does not pull the picture from under
// the caller. A lookup also marks the entry as recently used.
std::optional<QImage> AvatarImageLoader::cached(const QUrl &url, QSize pixelSize) const
{
    if (const QImage *image = cache.object(cacheKey(url, pixelSize))) {
        return *image;
    }
    return std::nullopt;
}

// The cache owns the new image. Its cost is capped at the whole budget, because QCache deletes at
// once an object that costs more; an oversized picture is thus kept, at the price of all other
// entries.
void AvatarImageLoader::insert(const QUrl &url, QSize pixelSize, const QImage &image)
{
    cache.insert(cacheKey(url, pixelSize), new QImage(image),
        int(qMin<qsizetype>(image.sizeInBytes(), cacheBytes)));
}

void AvatarImageLoader::clearCache()
{
    cache.clear();
}

std::optional<QImage> AvatarImageLoader::load(
    const QUrl &url, QSize pixelSize, QObject *receiver, Callback done)
{
    if (std::optional<QImage> hit = cached(url, pixelSize)) {
        return hit;
    }
    // A null image, unlike an empty optional, tells the caller that no callback will follow.
    if (!isFetchable(url) || !transfers) {
        return QImage();
    }
    Download &download = downloads[url];
    download.waiters.append({receiver, pixelSize, std::move(done)});
    // An id of 0 marks an entry just created by the lookup above, as real ids start at 1. Any
    // other value means a transfer is under way and this waiter has simply joined it.
    if (download.id != 0) {
        return std::nullopt;
    }
    download.id = ++lastId;
    ++started;
    auto *worker = static_cast<AvatarTransfers *>(transfers);
    QMetaObject::invokeMethod(
        worker, [worker, id = download.id, url] { worker->fetch(id, url); }, Qt::QueuedConnection);
    return std::nullopt;
}

// Sweeps all pending downloads, since waiters are filed by URL and not by receiver, and clears out
// waiters whose receiver has been destroyed on the way. A download left without waiters is
// forgotten here at once, while the abort reaches the network thread later.
void AvatarImageLoader::cancel(QObject *receiver)
{
    for (auto it = downloads.begin(); it != downloads.end();) {
        Download &download = it.value();
        download.waiters.removeIf(
            [receiver](const Waiter &w) { return w.receiver == receiver || !w.receiver; });
        if (download.waiters.isEmpty() && download.id != 0) {
            const quint64 id = download.id;
            it = downloads.erase(it);
            if (auto *worker = static_cast<AvatarTransfers *>(transfers)) {
                QMetaObject::invokeMethod(
                    worker, [worker, id] { worker->abort(id); }, Qt::QueuedConnection);
            }
        } else {
            ++it;
        }
    }
}

void AvatarImageLoader::finished(
    const QUrl &url, quint64 id, const std::optional<QByteArray> &bytes)
{
    auto it = downloads.find(url);
    // Suppose download 7 is cancelled and the URL is requested again as 8: the result of 7 may
    // already be queued, and it must not answer the waiters of 8.
    if (it == downloads.end() || it->id != id) {
        return;
    }
    // Copied and taken out of the table before any callback runs, because a callback may call
    // load() or cancel() and change the table.
    const QList<Waiter> waiters = it->waiters;
    downloads.erase(it);
    if (!bytes) {
        for (const Waiter &waiter : waiters) {
            // Tested for each waiter in turn, as an earlier callback may have destroyed a later
            // receiver.
            if (waiter.receiver) {
                waiter.done(QImage());
            }
        }
        return;
    }
    // One decode per size shown.
    QHash<quint64, QList<Waiter>> bySize;
    // Width and height share one 64-bit key, width in the upper half, so 40x80 and 80x40 stay
    // apart.
    for (const Waiter &waiter : waiters) {
        bySize[(quint64(quint32(waiter.pixelSize.width())) << 32)
            | quint32(waiter.pixelSize.height())]
            .append(waiter);
    }
    for (auto group = bySize.cbegin(); group != bySize.cend(); ++group) {
        decode(url, *bytes, group.value().first().pixelSize, group.value());
    }
}

void AvatarImageLoader::decode(
    const QUrl &url, const QByteArray &bytes, QSize pixelSize, QList<Waiter> waiters)
{
    auto *watcher = new QFutureWatcher<QImage>(this);
    // Connected before the future is set, so a decode that ends quickly is still noticed. The
    // watcher belongs to the loader, which brings the result back from the pool to the loader's
    // thread.
    connect(
        watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, url, pixelSize, waiters] {
            const QImage image = watcher->result();
            watcher->deleteLater();
            // Stored before the waiters are told, so a load() made from a callback finds it. A
            // failed decode is not stored, and a later load() downloads again.
            if (!image.isNull()) {
                insert(url, pixelSize, image);
            }
            for (const Waiter &waiter : waiters) {
                if (waiter.receiver) {
                    waiter.done(image);
                }
            }
        });
    watcher->setFuture(QtConcurrent::run(decodeAvatarImage, bytes, pixelSize));
}

} // namespace HUI
