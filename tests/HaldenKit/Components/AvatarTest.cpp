/*
 * Checks how avatars load, shrink, cache and draw their pictures, and how initials are formed.
 * Pictures come from a small local server that counts requests and can hold an answer back, so a
 * test decides how long an avatar stays in its loading phase. Avatars share one loader with a
 * cache and a request counter that outlive a single test, which is why the loading tests clear the
 * cache first and compare counts as differences. Waiting is done by running the event loop,
 * because server, loader and spinner live in the same thread as the test. The drawing tests render
 * to images and compare pixels within a tolerance.
 */
#include "ComponentTestSupport.h"

#include "HaldenKit/Components/Avatar.h"
#include "HaldenKit/Components/AvatarImageLoader.h"
#include "HaldenKit/Theme/ReduceMotion.h"

#include <QBuffer>
#include <QPainter>
#include <QPicture>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <memory>

using namespace HUI;

namespace {

// Encodes a plain picture in memory. The buffer writes straight into the byte array, which is
// complete once save() returns.
QByteArray png(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A small HTTP/1.1 server on 127.0.0.1: one answer per path, or held until release().
class ImageServer : public QObject
{
public:
    // No port is named, so the system picks a free one and url() reads it back; parallel runs do
    // not collide.
    ImageServer()
    {
        EXPECT_TRUE(server.listen(QHostAddress::LocalHost));
        QObject::connect(&server, &QTcpServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, so the loop goes on until
            // there are none left.
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                    const QByteArray request = socket->readAll();
                    // The request line reads like "GET /red.png HTTP/1.1", so the second part
                    // between spaces is the path.
                    const QByteArray path = request.split(' ').value(1);
                    ++requests[path];
                    if (path == "/hold") {
                        // The socket is kept without an answer, and its closing is noted, so that
                        // a test can tell when the client gave up.
                        held = socket;
                        QObject::connect(
                            socket, &QTcpSocket::disconnected, this, [this] { heldClosed = true; });
                        return;
                    }
                    answer(socket, path);
                });
            }
        });
    }

    QString url(const char *path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server.serverPort()).arg(path);
    }

    // Picks status and body by path; a path that is not listed gets a 404. The held path ends with
    // the same red picture as "/red.png".
    void answer(QTcpSocket *socket, const QByteArray &path)
    {
        QByteArray body;
        QByteArray status = "200 OK";
        QByteArray length;
        if (path == "/red.png" || path == "/hold") {
            body = png(QSize(8, 8), Qt::red);
        } else if (path == "/huge.png") {
            // A small file in bytes, with 4097 pixels on one side and 2 on the other: its
            // dimensions have to be what turns it away.
            body = png(QSize(4097, 2), Qt::blue);
        } else if (path == "/big") {
            // Announced larger than any avatar may be; nothing follows.
            length = QByteArray::number(AvatarImageLoader::maximumBodyBytes + 1);
        } else {
            status = "404 Not Found";
            body = "missing";
        }
        // An empty length means that the real size of the body is announced; "/big" sets its own.
        if (length.isEmpty()) {
            length = QByteArray::number(body.size());
        }
        socket->write("HTTP/1.1 " + status + "\r\nContent-Type: image/png\r\nContent-Length: "
            + length + "\r\nConnection: close\r\n\r\n" + body);
        socket->flush();
        // The connection of "/big" stays open, so the client has to give up on the announced
        // length and not because the server hung up.
        if (path != "/big") {
            socket->disconnectFromHost();
        }
    }

    // Needs a held socket, so a test waits until held is set before it calls this.
    void release() { answer(held, "/hold"); }

    QTcpServer server;
    QHash<QByteArray, int> requests;
    // Turns null by itself when the socket is deleted.
    QPointer<QTcpSocket> held;
    bool heldClosed = false;
};

// Runs the event loop while it waits, which lets server and loader make progress, and returns
// false after ten seconds.
bool waitForPhase(Avatar &avatar, Avatar::Phase phase)
{
    return QTest::qWaitFor([&] { return avatar.phase() == phase; }, 10000);
}

} // namespace

TEST(Avatar, InitialsAreTheFirstTwoGraphemesUpperCased)
{
    // A space counts as a character, so "A Smith" gives "A" and a space, not "AS". A letter with a
    // combining accent is one character, and so is a flag of two code points; cutting by code
    // units would split both. An empty name gives empty initials.
    const std::pair<QString, QString> cases[]
        = {{QStringLiteral("Ada Lovelace"), QStringLiteral("AD")},
            {QStringLiteral("A Smith"), QStringLiteral("A ")},
            {QStringLiteral("z"), QStringLiteral("Z")}, {QString(), QString()},
            {QStringLiteral("e\u0301mile"), QStringLiteral("E\u0301M")},
            {QStringLiteral("\U0001F1EB\U0001F1F7x"), QStringLiteral("\U0001F1EB\U0001F1F7X")}};
    for (const auto &[text, initials] : cases) {
        EXPECT_EQ(avatarInitials(text), initials) << text.toStdString();
    }
}

TEST(Avatar, PictureShowsTheSpinnerThenTheImage)
{
    ImageServer server;
    // Without this a picture cached by an earlier test would show at once, and the loading phase
    // could not be seen.
    AvatarImageLoader::shared().clearCache();
    Avatar avatar(Avatar::ContentKind::image, server.url("/red.png"));
    avatar.size(AvatarSize::s40);
    showLaidOut(&avatar);
    EXPECT_EQ(avatar.phase(), Avatar::Phase::loading);
    EXPECT_EQ(avatar.loadingTurn()->state(), QAbstractAnimation::Running);
    ASSERT_TRUE(waitForPhase(avatar, Avatar::Phase::loaded));
    const QImage image = render(&avatar);
    EXPECT_LE(colourDistance(image.pixelColor(20, 20), QColor(Qt::red)), 2);
    EXPECT_EQ(server.requests.value("/red.png"), 1);

    // Cached: a second avatar of the same size shows at once and asks for nothing.
    Avatar again(Avatar::ContentKind::image, server.url("/red.png"));
    again.size(AvatarSize::s40);
    showLaidOut(&again);
    // No event loop runs between showing the widget and this check beyond what showing it takes,
    // so the picture has to come from the cache.
    EXPECT_EQ(again.phase(), Avatar::Phase::loaded);
    EXPECT_EQ(server.requests.value("/red.png"), 1);
}

// Large pictures are averaged down in blocks before the last smooth step: the crop stays
// centred, and transparent pixels give nothing of their colour to their neighbours.
TEST(Avatar, LargePicturesShrinkToTheCentreOfTheirFace)
{
    const auto encode = [](const QImage &image) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    };
    // The centred square of this picture covers x from 256 to 768, and 512 pixels shrink to 64, 8
    // to 1. The colours meet at (512 - 256) / 8 = 32: x = 8 comes from source column 320, red, and
    // x = 56 from 704, blue.
    QImage halves(1024, 512, QImage::Format_RGB32);
    halves.fill(Qt::red);
    // The painter is a temporary and ends with this statement, so the picture is free to be
    // encoded.
    QPainter(&halves).fillRect(512, 0, 512, 512, Qt::blue);
    QImage stripes(1024, 1024, QImage::Format_ARGB32);
    for (int y = 0; y < stripes.height(); ++y) {
        for (int x = 0; x < stripes.width(); ++x) {
            // Odd columns are opaque white, even ones fully transparent red. Weighted by alpha,
            // the average is white at about half alpha, 128; averaging the colours without the
            // weight would turn it pink.
            stripes.setPixel(x, y, x % 2 ? qRgba(255, 255, 255, 255) : qRgba(255, 0, 0, 0));
        }
    }
    struct Case
    {
        const char *name;
        QImage picture;
        QPoint at;
        QColor expected;
    };
    const Case cases[] = {
        {"left half", halves, {8, 32}, Qt::red},
        {"right half", halves, {56, 32}, Qt::blue},
        {"stripes", stripes, {30, 30}, QColor(255, 255, 255, 128)},
    };
    for (const Case &c : cases) {
        const QImage decoded = decodeAvatarImage(encode(c.picture), QSize(64, 64));
        // A wrong size ends the test here, before a pixel is read from a place that may not exist.
        ASSERT_EQ(decoded.size(), QSize(64, 64)) << c.name;
        EXPECT_EQ(decoded.format(), QImage::Format_ARGB32_Premultiplied) << c.name;
        const QColor got = decoded.pixelColor(c.at);
        EXPECT_LE(colourDistance(got, c.expected), 3)
            << c.name << " " << got.name(QColor::HexArgb).toStdString();
        // Alpha is checked on its own with a tighter limit than the colour.
        EXPECT_NEAR(got.alpha(), c.expected.alpha(), 2) << c.name;
    }
}

TEST(Avatar, FailuresShowTheErrorGlyph)
{
    ImageServer server;
    AvatarImageLoader::shared().clearCache();
    // The counter belongs to the shared loader and has counted earlier tests, so the growth from
    // here is what matters.
    const int before = AvatarImageLoader::shared().requestsStarted();
    struct Case
    {
        const char *name;
        QString url;
        bool fetched;
    };
    // The last three addresses must fail without a request being started: nothing but the first
    // three may raise the counter.
    const Case cases[] = {{"not found", server.url("/missing"), true},
        {"larger than allowed", server.url("/big"), true},
        {"too many pixels", server.url("/huge.png"), true},
        {"a file", QStringLiteral("file:///etc/hostname"), false},
        {"a resource", QStringLiteral("qrc:/HaldenKit/icons/MaterialIcons-Regular.ttf"), false},
        {"empty", QString(), false}};
    int fetched = 0;
    for (const Case &c : cases) {
        Avatar avatar(Avatar::ContentKind::image, c.url);
        showLaidOut(&avatar);
        EXPECT_TRUE(waitForPhase(avatar, Avatar::Phase::failed)) << c.name;
        // A running total, as the counter is not reset between cases: it reaches 3 with the third
        // case and stays there.
        fetched += c.fetched ? 1 : 0;
        EXPECT_EQ(AvatarImageLoader::shared().requestsStarted() - before, fetched) << c.name;
    }
}

TEST(Avatar, WaitingNeverBlocksAndOneUrlIsFetchedOnce)
{
    ImageServer server;
    AvatarImageLoader::shared().clearCache();
    // Declared after the server, so the avatars are destroyed while the server still exists.
    std::vector<std::unique_ptr<Avatar>> avatars;
    for (int i = 0; i < 20; ++i) {
        avatars.push_back(
            std::make_unique<Avatar>(Avatar::ContentKind::image, server.url("/hold")));
        showLaidOut(avatars.back().get());
    }
    // Once the socket is held the request has arrived, and nothing will finish until release() is
    // called.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(server.held); }, 10000));
    // While the server holds its answer the event loop runs: a timer fires, spinners show.
    bool fired = false;
    QTimer::singleShot(0, [&] { fired = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return fired; }, 5000));
    EXPECT_EQ(avatars.front()->phase(), Avatar::Phase::loading);
    server.release();
    for (auto &avatar : avatars) {
        EXPECT_TRUE(waitForPhase(*avatar, Avatar::Phase::loaded));
    }
    // Twenty avatars wait for one address, and a single request serves them.
    EXPECT_EQ(server.requests.value("/hold"), 1);
}

TEST(Avatar, DestroyedWhileLoadingClosesTheConnection)
{
    ImageServer server;
    AvatarImageLoader::shared().clearCache();
    auto avatar = std::make_unique<Avatar>(Avatar::ContentKind::image, server.url("/hold"));
    showLaidOut(avatar.get());
    // The connection has to exist before the avatar goes; otherwise there would be nothing whose
    // closing could be seen.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(server.held); }, 10000));
    avatar.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.heldClosed; }, 10000));
}

// On a raster target at whole pixels a loading avatar blits one frame of its face with the
// spinner drawn in, shared by the avatars that look the same; on any other target it draws the
// face and then the spinner. Both must show the same, at every step of the turn.
TEST(Avatar, LoadingFramesShowTheFaceWithTheSpinnerOverIt)
{
    ImageServer server;
    AvatarImageLoader::shared().clearCache();
    for (const bool square : {false, true}) {
        // The held path keeps both avatars in the loading phase throughout, and the twin has the
        // same look, so that it can share the frame.
        Avatar avatar(Avatar::ContentKind::image, server.url("/hold"));
        Avatar twin(Avatar::ContentKind::image, server.url("/hold"));
        for (Avatar *each : {&avatar, &twin}) {
            each->size(AvatarSize::s64).square(square);
            showLaidOut(each);
            ASSERT_EQ(each->phase(), Avatar::Phase::loading);
            // With the animation paused, setCurrentTime() alone decides the angle, and both
            // avatars can be put on the same step.
            each->loadingTurn()->pause();
        }
        const auto blitted = [](Avatar &which) {
            QImage image(which.size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            which.render(&image);
            return image;
        };
        // Recording into a picture is the target that is not a raster image, so the avatar takes
        // its other way of drawing. Playing the record into an image of the same size makes the
        // two comparable.
        const auto drawnInTurn = [&] {
            QPicture picture;
            {
                // The inner block ends the painter, which completes the record before it is
                // played.
                QPainter painter(&picture);
                avatar.render(&painter);
            }
            QImage image(avatar.size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            QPainter painter(&image);
            picture.play(&painter);
            return image;
        };
        const int period = avatar.loadingTurn()->duration();
        QImage previous;
        // A quarter and a half turn fall on whole steps, where the two ways agree but for the
        // sprite's quarter-pixel placement.
        for (const int time : {0, period / 4, period / 2}) {
            avatar.loadingTurn()->setCurrentTime(time);
            twin.loadingTurn()->setCurrentTime(time);
            const QImage frame = blitted(avatar);
            const QImage drawn = drawnInTurn();
            // Keeps the largest difference of a single pixel, as an average would hide a small
            // spinner in the wrong place.
            int worst = 0;
            for (int y = 0; y < frame.height(); ++y) {
                for (int x = 0; x < frame.width(); ++x) {
                    worst = std::max(
                        worst, colourDistance(frame.pixelColor(x, y), drawn.pixelColor(x, y)));
                }
            }
            EXPECT_LE(worst, 48) << square << " " << time;
            EXPECT_EQ(blitted(twin), frame) << square << " " << time;
            // The previous image is null on the first step, so this check starts to count with the
            // second: the spinner must have moved.
            EXPECT_NE(frame, previous) << square << " " << time;
            previous = frame;
        }
    }
}

TEST(Avatar, ShapeAndColours)
{
    Avatar avatar(Avatar::ContentKind::initials, QStringLiteral("Ada"));
    avatar.size(AvatarSize::s40).square();
    const QImage image = render(&avatar);
    const Theme &theme = avatar.theme();
    // The point is near the left edge at half height, in the square's plain background.
    EXPECT_LE(
        colourDistance(image.pixelColor(4, 20), overWhite(theme.components.avatar.bgColor)), 3);
    EXPECT_EQ(avatar.shownInitials(), QStringLiteral("AD"));
    EXPECT_EQ(avatar.sizeHint(), QSize(40, 40));
}

// The avatar keeps what it drew and only repaints its spinner over it: every change of state
// must still show.
TEST(Avatar, ChangesOfShapeAndOpacityShow)
{
    QWidget host;
    host.resize(48, 48);
    auto *avatar = new Avatar(Avatar::ContentKind::initials, QStringLiteral("Ada"), &host);
    avatar->size(AvatarSize::s40);
    avatar->move(4, 4);
    avatar->resize(avatar->sizeHint());
    host.show();
    QCoreApplication::processEvents();
    // Draws the children without the host's own background, so the black stays wherever the avatar
    // is clear.
    const auto onBlack = [&] {
        QImage image(host.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        host.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    const int face = overWhite(avatar->theme().components.avatar.bgColor).lightness();
    ASSERT_GT(face, 100) << "the face must show on black";
    // Inside the frame's top-left corner, which only the square reaches; and the face's left side.
    const QPoint corner(6, 6);
    // The avatar's point (3, 20), 17 from the centre and so inside both shapes.
    const QPoint side(7, 24);

    QImage image = onBlack();
    EXPECT_LT(image.pixelColor(corner).lightness(), 20);
    EXPECT_NEAR(image.pixelColor(side).lightness(), face, 24);

    avatar->square();
    image = onBlack();
    EXPECT_NEAR(image.pixelColor(corner).lightness(), face, 24);

    // A quarter of the face, over the shadow under it at a quarter too.
    avatar->opacity(0.25);
    image = onBlack();
    // Over black a quarter of the face gives about a quarter of its lightness: for 240 that is 60,
    // between the limits 48 and 120.
    EXPECT_GT(image.pixelColor(side).lightness(), face / 5);
    EXPECT_LT(image.pixelColor(side).lightness(), face / 2);
    // Going back to round and opaque shows that nothing drawn for the earlier state is left
    // behind.
    avatar->square(false);
    avatar->opacity(1);
    image = onBlack();
    EXPECT_LT(image.pixelColor(corner).lightness(), 20);
    EXPECT_NEAR(image.pixelColor(side).lightness(), face, 24);
}
