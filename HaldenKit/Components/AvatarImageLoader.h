#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QUrl>

#include <functional>
#include <optional>

class QThread;

namespace HUI {

// Loads avatar pictures without ever making the GUI thread wait: one download per URL however
// many avatars wait for it, decoding at the size shown on Qt's thread pool, and a 16 MB cache
// keyed by URL and pixel size. Only http and https are fetched; redirects may not lower the
// scheme's safety and stop after 5; no cookies or credentials go out; a transfer has 15 s; bodies
// over 5 MB and pictures over 4096 pixels a side are refused. A download nobody waits for any
// more is aborted. GUI thread only; the transfers themselves run on a thread of the loader's.
class AvatarImageLoader : public QObject
{
    Q_OBJECT
public:
    static AvatarImageLoader &shared();

    // Called once with the picture, or a null image when it cannot be had.
    using Callback = std::function<void(const QImage &image)>;

    // The cached picture at once (no call of done), else starts or joins the download and calls
    // done later on the GUI thread unless receiver is gone or cancelled first.
    std::optional<QImage> load(const QUrl &url, QSize pixelSize, QObject *receiver, Callback done);
    void cancel(QObject *receiver);

    std::optional<QImage> cached(const QUrl &url, QSize pixelSize) const;
    void insert(const QUrl &url, QSize pixelSize, const QImage &image);
    void clearCache();

    // Downloads started since the process began.
    int requestsStarted() const { return started; }

    static bool isFetchable(const QUrl &url);
    static constexpr qint64 maximumBodyBytes = 5 * 1024 * 1024;
    static constexpr int maximumSide = 4096;
    static constexpr int transferTimeoutMs = 15000;
    static constexpr int maximumRedirects = 5;

private:
    AvatarImageLoader();

    struct Waiter
    {
        QPointer<QObject> receiver;
        QSize pixelSize;
        Callback done;
    };
    struct Download
    {
        quint64 id = 0;
        QList<Waiter> waiters;
    };

    // bytes is nullopt when the transfer failed or was refused; a stale id is ignored.
    void finished(const QUrl &url, quint64 id, const std::optional<QByteArray> &bytes);
    void decode(const QUrl &url, const QByteArray &bytes, QSize pixelSize, QList<Waiter> waiters);

    QThread *networkThread;
    QObject *transfers; // lives on networkThread
    QHash<QUrl, Download> downloads;
    quint64 lastId = 0;
    mutable QCache<QString, QImage> cache;
    int started = 0;
};

// The picture in bytes decoded to fill pixelSize (aspect kept, the overflow cut evenly), or a
// null image when it is not a picture or is larger than maximumSide on a side. Any thread.
QImage decodeAvatarImage(const QByteArray &bytes, QSize pixelSize);

} // namespace HUI
