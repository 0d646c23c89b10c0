#include "platform/wayland/ScreenshotPortal.h"

#include "platform/wayland/WaylandDesktopBackend.h"
#include "tests/support/lib/FakeDesktopPortal.h"
#include "tests/support/lib/PrivateBus.h"
#include "tests/support/lib/SessionFacility.h"
#include "tests/support/lib/WaitUntil.h"

#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

using Answer = FakeDesktopPortal::ScreenshotAnswer;

// GNOME's case: no compositor that copies screens, no KWin, the portal's Screenshot at version
// 2, all on a private bus.
class ScreenshotPortalTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (bus.address().isEmpty()) {
            TAVRIN_SKIP_OUTSIDE_SESSION() << "needs dbus-daemon: " << bus.failure().toStdString();
        }
        appBus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(bus.address(), QStringLiteral("tavrin-side")));
        ASSERT_TRUE(appBus->isConnected());
        fake = std::make_unique<FakeDesktopPortal>(bus.address());
        ASSERT_TRUE(fake->isServing());
        fake->set(
            DesktopPortalProbe::screenshotInterface, {FakeDesktopPortal::Behaviour::Offer, 2});
    }
    void TearDown() override
    {
        backend.reset();
        appBus.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("tavrin-side"));
    }

    WaylandDesktopBackend &open(int screenshotTimeoutMs = 60000)
    {
        WaylandDesktopBackend::Options options;
        options.bus = *appBus;
        options.waylandSocket = folder.filePath(QStringLiteral("no-compositor"));
        options.desktop = QStringLiteral("GNOME");
        options.useXWayland = false;
        options.screenshotTimeoutMs = screenshotTimeoutMs;
        options.installCapture = false;
        backend = std::make_unique<WaylandDesktopBackend>(options);
        EXPECT_TRUE(waitUntil([&] { return backend->probed(); }));
        return *backend;
    }

    // Each capture's result, by the order asked.
    std::vector<std::optional<ScreenCaptureResult>> captures;
    void capture()
    {
        const size_t index = captures.size();
        captures.emplace_back();
        backend->screenshots().captureAllScreens(QGuiApplication::screens(),
            [this, index](ScreenCaptureResult result) { captures[index] = std::move(result); });
    }
    bool answered()
    {
        return std::all_of(captures.begin(), captures.end(),
            [](const auto &result) { return result.has_value(); });
    }

    PrivateBus bus;
    QTemporaryDir folder;
    std::unique_ptr<QDBusConnection> appBus;
    std::unique_ptr<FakeDesktopPortal> fake;
    std::unique_ptr<WaylandDesktopBackend> backend;
};

FacilityStatus captureStatus(const WaylandDesktopBackend &wayland)
{
    for (const FacilityStatus &status : wayland.facilities()) {
        if (status.facility == DesktopFacility::Capture) {
            return status;
        }
    }
    return {};
}

QRect screensBounds()
{
    QRect bounds;
    for (QScreen *screen : QGuiApplication::screens()) {
        bounds = bounds.united(screen->geometry());
    }
    return bounds;
}

} // namespace

TEST_F(ScreenshotPortalTest, ThePortalsPictureIsEachScreensCaptureAndItsFileIsLeft)
{
    const QRect bounds = screensBounds();
    ASSERT_FALSE(bounds.isEmpty());
    // Four colours, one a quadrant: a picture read upside down or shifted shows.
    QImage desktop(bounds.size(), QImage::Format_RGB32);
    {
        QPainter painter(&desktop);
        const int w = desktop.width() / 2, h = desktop.height() / 2;
        painter.fillRect(0, 0, w, h, QColor(200, 30, 30));
        painter.fillRect(w, 0, desktop.width() - w, h, QColor(30, 200, 30));
        painter.fillRect(0, h, w, desktop.height() - h, QColor(30, 30, 200));
        painter.fillRect(w, h, desktop.width() - w, desktop.height() - h, QColor(220, 220, 40));
    }
    fake->setScreenshot(Answer::Picture, desktop);
    WaylandDesktopBackend &wayland = open();
    ASSERT_TRUE(wayland.canCaptureScreen());
    const FacilityStatus status = captureStatus(wayland);
    EXPECT_TRUE(status.works);
    EXPECT_TRUE(status.text.contains(QLatin1String("through the desktop portal")))
        << status.text.toStdString();

    capture();
    ASSERT_TRUE(waitUntil([&] { return answered(); }));
    const ScreenCaptureResult &result = *captures[0];
    ASSERT_TRUE(result.error.isEmpty()) << result.error.toStdString();
    ASSERT_EQ(result.images.size(), size_t(QGuiApplication::screens().size()));
    for (const ScreenImage &shot : result.images) {
        ASSERT_TRUE(shot.screen);
        EXPECT_EQ(shot.geometry, shot.screen->geometry());
        ASSERT_EQ(shot.image.size() / shot.image.devicePixelRatio(), shot.geometry.size());
        for (const QPoint &corner :
            {QPoint(0, 0), QPoint(shot.image.width() - 1, 0), QPoint(0, shot.image.height() - 1),
                QPoint(shot.image.width() - 1, shot.image.height() - 1)}) {
            const QPoint onDesktop = corner + shot.geometry.topLeft() - bounds.topLeft();
            EXPECT_EQ(shot.image.pixel(corner), desktop.pixel(onDesktop))
                << corner.x() << "," << corner.y();
        }
    }
    ASSERT_EQ(fake->screenshotCalls().size(), 1);
    const QVariantMap options = fake->screenshotCalls().at(0);
    EXPECT_EQ(options.value(QStringLiteral("interactive")), QVariant(false));
    EXPECT_FALSE(options.value(QStringLiteral("handle_token")).toString().isEmpty());
    // The file is the desktop's: read, not deleted.
    ASSERT_EQ(fake->screenshotFiles().size(), 1);
    EXPECT_TRUE(QFile::exists(fake->screenshotFiles().at(0)));
}

TEST_F(ScreenshotPortalTest, ARefusalIsToldInWordsTheUserCanActOn)
{
    fake->setScreenshot(Answer::Refuse);
    WaylandDesktopBackend &wayland = open();
    ASSERT_TRUE(wayland.canCaptureScreen());
    capture();
    ASSERT_TRUE(waitUntil([&] { return answered(); }));
    const ScreenCaptureResult &result = *captures[0];
    EXPECT_TRUE(result.images.empty());
    EXPECT_TRUE(result.denied);
    EXPECT_TRUE(result.error.contains(QLatin1String("allow screenshots for Tavrin")))
        << result.error.toStdString();
    // The facility says so too, and a later capture asks again.
    const FacilityStatus status = captureStatus(wayland);
    EXPECT_FALSE(status.works);
    EXPECT_TRUE(status.text.contains(QLatin1String("allow screenshots for Tavrin")))
        << status.text.toStdString();
    capture();
    ASSERT_TRUE(waitUntil([&] { return answered(); }));
    EXPECT_EQ(fake->screenshotCalls().size(), 2);
}

TEST_F(ScreenshotPortalTest, AQuestionLeftOpenIsAskedOnceAndGivenUpAtTheDeadline)
{
    fake->setScreenshot(Answer::NeverAnswer);
    open(300);
    capture();
    // The hot key again while the desktop asks.
    capture();
    ASSERT_TRUE(waitUntil([&] { return answered(); }));
    EXPECT_EQ(fake->screenshotCalls().size(), 1);
    for (const auto &result : captures) {
        EXPECT_TRUE(result->images.empty());
        // Told as a refusal is, never as captured.
        EXPECT_TRUE(result->denied);
        EXPECT_TRUE(result->error.contains(QLatin1String("did not answer")))
            << result->error.toStdString();
    }
}
