/*
 * Drives the real app through taking a screenshot with real key presses and pointer drags, and
 * judges it from outside: by its output, the active window, the screen's pixels and the clipboard.
 * The parameterised test closes a capture in three ways and checks that typing reaches the earlier
 * window again; the other two compare colours in the copied picture with the editor's canvas or
 * with a picture served by a fake portal. The steps share one pattern: an action, then a wait for
 * the log line or window state that shows it took effect, since the next key goes to whatever has
 * the focus at that moment.
 */
#include "tests/e2e/TavrinProcess.h"
#include "tests/support/lib/CommandTool.h"
#include "tests/support/lib/DesktopTools.h"
#include "tests/support/lib/FakeDesktopPortal.h"
#include "tests/support/lib/PrivateBus.h"
#include "tests/support/lib/SessionFacility.h"
#include "tests/support/lib/TextFieldProcess.h"
#include "tests/support/lib/WaitUntil.h"
#include "tests/support/lib/XQuery.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// No window is named, so the key goes wherever the keyboard focus is. Callers first wait for the
// window that should get it.
bool press(const char *keys)
{
    return DesktopTools::xdotool({QStringLiteral("key"), QString::fromLatin1(keys)});
}

// A rubber-band selection drawn with the real pointer.
bool dragSelection()
{
    // The button stays down across three separate xdotool runs, with a stop at (360, 320) so that
    // the pointer is seen moving while pressed. From (200, 200) to (420, 380) the region is 220 by
    // 180, the size both clipboard checks expect. A failed run stops the chain.
    return DesktopTools::xdotool({QStringLiteral("mousemove"), QStringLiteral("200"),
               QStringLiteral("200"), QStringLiteral("mousedown"), QStringLiteral("1")})
        && DesktopTools::xdotool(
            {QStringLiteral("mousemove"), QStringLiteral("360"), QStringLiteral("320")})
        && DesktopTools::xdotool({QStringLiteral("mousemove"), QStringLiteral("420"),
            QStringLiteral("380"), QStringLiteral("mouseup"), QStringLiteral("1")});
}

// The first two go through the editor; the last leaves while the region is still being chosen, so
// no editor opens.
enum class Ending { CopyFromTheEditor, EscapeThenDiscard, EscapeOnTheSelection };

struct FocusCase
{
    const char *name;
    Ending ending;
    // The output that shows this ending was carried out. It is awaited before the focus is looked
    // at, so the check does not run while the capture is still closing.
    const char *closedLine;
};

class ScreenshotFocus : public ::testing::TestWithParam<FocusCase>
{
protected:
    void SetUp() override
    {
        if (!DesktopTools::hasX11Desktop()) {
            TAVRIN_SKIP_OUTSIDE_SESSION() << "needs an X11 desktop with xdotool";
        }
    }
    QTemporaryDir root;
};

// The keyboard focus is back in the text field when a key typed by the user lands in it.
TEST_P(ScreenshotFocus, TheTextFieldHasTheKeyboardFocusAgain)
{
    const FocusCase &c = GetParam();
    // The field's window is the one in front when the hot key is pressed, so it is the one that
    // must get the focus back.
    TextFieldProcess field(QStringLiteral(TAVRIN_TEXT_FIELD));
    ASSERT_TRUE(field.start());
    TavrinProcess app;
    ASSERT_TRUE(app.start(root.path(), QStringLiteral("http://127.0.0.1:9")))
        << app.output.toStdString();
    ASSERT_TRUE(field.activate());
    ASSERT_TRUE(DesktopTools::activate(field.windowId()));

    ASSERT_TRUE(press("ctrl+shift+2"));
    ASSERT_TRUE(app.waitFor("📸 Capture overlay up", 10000)) << app.output.toStdString();
    if (c.ending == Ending::EscapeOnTheSelection) {
        ASSERT_TRUE(press("Escape"));
    } else {
        ASSERT_TRUE(dragSelection());
        ASSERT_TRUE(app.waitFor("✅ Editor shown", 10000)) << app.output.toStdString();
        // Without this wait the next key could still land in the text field, and the final check
        // for the field being active could pass without the focus ever having moved.
        ASSERT_TRUE(
            waitUntil([&] { return DesktopTools::activeWindow() != field.windowId(); }, 10000))
            << "the editor takes the focus";
        if (c.ending == Ending::CopyFromTheEditor) {
            ASSERT_TRUE(press("ctrl+c"));
        } else {
            // The question is asked inside the editor, which keeps the keyboard: the Return
            // typed after the Escape reaches it, and "Discard" is what Return answers.
            ASSERT_TRUE(press("Escape"));
            ASSERT_TRUE(press("Return"));
        }
    }
    ASSERT_TRUE(app.waitFor(c.closedLine, 10000)) << app.output.toStdString();

    ASSERT_TRUE(waitUntil([&] { return DesktopTools::activeWindow() == field.windowId(); }, 10000))
        << app.output.toStdString();
    // An active window alone does not prove where keys go. The letter is sent to no particular
    // window, so it reaches the field only if the field really holds the keyboard.
    ASSERT_TRUE(DesktopTools::xdotool({QStringLiteral("type"), QStringLiteral("z")}));
    EXPECT_TRUE(field.waitForText(QStringLiteral("z"), 5000)) << field.text().toStdString();
    ASSERT_TRUE(app.quit());
}

// The third field differs per case because each ending announces itself with a line of its own.
INSTANTIATE_TEST_SUITE_P(Endings, ScreenshotFocus,
    ::testing::Values(FocusCase {"CopyFromTheEditor", Ending::CopyFromTheEditor,
                          "✅ Copied screenshot to clipboard"},
        FocusCase {
            "EscapeThenDiscard", Ending::EscapeThenDiscard, "🔄 Restoring focus to previous app"},
        FocusCase {
            "EscapeOnTheSelection", Ending::EscapeOnTheSelection, "🔵 OVERLAY: Local ESC detected"}),
    [](const ::testing::TestParamInfo<FocusCase> &info) { return std::string(info.param.name); });

// The copy holds what the editor shows: a highlighter stroke, translucent over the capture, has
// the same colour in both (it once came out darker in the copy).
TEST(ScreenshotCopy, AHighlighterStrokeIsCopiedAsTheEditorShowsIt)
{
    if (!DesktopTools::hasX11Desktop()) {
        TAVRIN_SKIP_OUTSIDE_SESSION() << "needs an X11 desktop with xdotool";
    }
    QTemporaryDir root;
    TavrinProcess app;
    ASSERT_TRUE(app.start(root.path(), QStringLiteral("http://127.0.0.1:9")))
        << app.output.toStdString();
    ASSERT_TRUE(press("ctrl+shift+2"));
    ASSERT_TRUE(app.waitFor("📸 Capture overlay up", 10000)) << app.output.toStdString();
    ASSERT_TRUE(dragSelection());
    ASSERT_TRUE(app.waitFor("✅ Editor shown", 10000)) << app.output.toStdString();
    quint32 editor = 0;
    // The id is the first line of xdotool's output, or 0 when nothing matched. Waiting until that
    // window is also active matters here, as the tool key and the copy key below are sent to the
    // focus.
    ASSERT_TRUE(waitUntil(
        [&] {
            QByteArray out;
            CommandTool::run(QStringLiteral("xdotool"),
                {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                    QStringLiteral("--name"), QStringLiteral("^Screenshot$")},
                {}, &out);
            editor = out.split('\n').value(0).trimmed().toUInt();
            return editor != 0 && DesktopTools::activeWindow() == editor;
        },
        10000));
    // A small capture is shown at 100 %, in the middle of the canvas.
    XQuery x;
    const QPoint centre
        = x.rootPosition(editor) + QPoint(x.size(editor).width() / 2, x.size(editor).height() / 2);
    // Grabs a single pixel from the root window, so it reads the colour as finally composed on the
    // screen, with the translucent stroke already blended over the capture.
    const auto onScreen = [](QPoint at) {
        return QGuiApplication::primaryScreen()
            ->grabWindow(0, at.x(), at.y(), 1, 1)
            .toImage()
            .pixelColor(0, 0);
    };
    const QColor before = onScreen(centre);
    ASSERT_TRUE(press("h"));
    // A level stroke of 120 pixels through the centre: in the 220 pixel wide capture it runs from
    // about column 50 to column 170. The pointer ends 60 pixels away from the pixel that is read.
    ASSERT_TRUE(DesktopTools::drag(centre - QPoint(60, 0), centre + QPoint(60, 0)));
    ASSERT_TRUE(waitUntil([&] { return onScreen(centre) != before; }, 10000))
        << "no stroke on the canvas";
    // Read once the stroke is known to be there; this is the colour the copy is measured against.
    const QColor shown = onScreen(centre);

    ASSERT_TRUE(press("ctrl+c"));
    ASSERT_TRUE(app.waitFor("✅ Copied screenshot to clipboard", 10000)) << app.output.toStdString();
    // An X11 clipboard is served by the program that owns it, so the picture is fetched while the
    // app still runs; quitting comes last.
    QByteArray png;
    ASSERT_TRUE(CommandTool::run(QStringLiteral("xclip"),
        {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
            QStringLiteral("image/png"), QStringLiteral("-o")},
        {}, &png));
    const QImage copy = QImage::fromData(png, "PNG");
    ASSERT_FALSE(copy.isNull());
    // The size proves that the copy is the region at its own scale. Its middle pixel, (110, 90),
    // is therefore the one under the centre of the canvas.
    ASSERT_EQ(copy.size(), QSize(220, 180));
    const QColor copied = copy.pixelColor(copy.width() / 2, copy.height() / 2);
    // Allows each channel a difference of 3 for rounding in the blending: 120 against 123 passes,
    // 120 against 124 does not.
    const auto near = [](const QColor &a, const QColor &b) {
        return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3
            && std::abs(a.blue() - b.blue()) <= 3;
    };
    EXPECT_TRUE(near(copied, shown))
        << "copied " << copied.name().toStdString() << ", shown " << shown.name().toStdString();
    ASSERT_TRUE(app.quit());
}

// A GNOME-like Wayland session (no compositor that copies screens, no KWin) whose desktop portal
// is the test's fake: the overlay comes up on the portal's picture and a region of it is copied;
// a refusal raises the alert with the portal's words.
TEST(ScreenshotPortal, TheOverlayShowsThePortalsPictureAndARefusalIsSaid)
{
    if (!DesktopTools::hasX11Desktop()) {
        TAVRIN_SKIP_OUTSIDE_SESSION() << "needs an X11 desktop with xdotool";
    }
    // A bus of the test's own lets the fake take the portal's name without meeting a real portal
    // on the session's bus. Bus and portal are declared before the app, so they are destroyed
    // after it.
    PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty()) << bus.failure().toStdString();
    FakeDesktopPortal portal(bus.address());
    ASSERT_TRUE(portal.isServing());
    portal.set(QStringLiteral("org.freedesktop.portal.Screenshot"),
        {FakeDesktopPortal::Behaviour::Offer, 2});
    // Stripes no desktop shows: the overlay and the copy can only have them from the portal.
    const QSize size = QGuiApplication::primaryScreen()->geometry().size();
    const QColor stripe(201, 57, 143), ground(24, 170, 96);
    // A format without alpha, so the colours read back from the copy can be compared exactly.
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(ground);
    {
        // The inner block ends the painter before the picture is handed to the portal; an image
        // should not be passed on while a painter is still active on it.
        QPainter painter(&picture);
        // One period is 80 pixels: columns 0 to 39 are stripe, 40 to 79 ground, 80 to 119 stripe
        // again. The sample columns below all follow from this.
        for (int x = 0; x < size.width(); x += 80) {
            painter.fillRect(x, 0, 40, size.height(), stripe);
        }
    }
    portal.setScreenshot(FakeDesktopPortal::ScreenshotAnswer::Picture, picture);
    QTemporaryDir root;
    TavrinProcess app;
    app.extraEnvironment.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    app.extraEnvironment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME"));
    // A path in the fresh root where no socket exists, so a connection to a Wayland compositor
    // fails, while the inherited X11 display still carries the windows the test looks at.
    app.extraEnvironment.insert(
        QStringLiteral("WAYLAND_DISPLAY"), root.filePath(QStringLiteral("no-compositor")));
    app.extraEnvironment.insert(QStringLiteral("TAVRIN_PORTAL_BUS"), bus.address());
    ASSERT_TRUE(app.start(root.path(), QStringLiteral("http://127.0.0.1:9")))
        << app.output.toStdString();
    // Shows that the app has settled on the portal before the first capture is asked for; the
    // environment above only suggests it.
    ASSERT_TRUE(app.waitFor("; portal screenshots in use", 10000)) << app.output.toStdString();
    const QString shots = QStringLiteral(TAVRIN_E2E_SCREENSHOTS);
    QDir().mkpath(shots);

    ASSERT_TRUE(app.launchAgain({QStringLiteral("--take-screenshot")}));
    ASSERT_TRUE(app.waitFor("📸 Capture overlay up", 10000)) << app.output.toStdString();
    EXPECT_EQ(portal.screenshotCalls().size(), 1);
    // Moves the pointer to the corner, away from the pixels sampled at half the screen's height.
    ASSERT_TRUE(DesktopTools::xdotool(
        {QStringLiteral("mousemove"), QStringLiteral("5"), QStringLiteral("5")}));
    // The overlay dims the picture evenly: its stripes stay apart from the ground.
    QImage overlay;
    // Column 20 lies in a stripe and column 60 in the ground. Undimmed, red differs by 201 - 24 =
    // 177 and green by 170 - 57 = 113; dimmed to half these are still about 88 and 56, above the
    // margin of 40. The grab is stored outside the lambda so that the failure message and the
    // saved picture show the last one tested.
    const auto striped = [&] {
        overlay = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        const QColor overStripe = overlay.pixelColor(20, size.height() / 2);
        const QColor overGround = overlay.pixelColor(60, size.height() / 2);
        return overStripe.red() > overGround.red() + 40
            && overGround.green() > overStripe.green() + 40;
    };
    EXPECT_TRUE(waitUntil(striped, 10000))
        << overlay.pixelColor(20, size.height() / 2).name().toStdString() << " "
        << overlay.pixelColor(60, size.height() / 2).name().toStdString();
    overlay.save(QDir(shots).filePath(QStringLiteral("wayland-portal-overlay.png")));
    ASSERT_TRUE(dragSelection());
    ASSERT_TRUE(app.waitFor("✅ Editor shown", 10000)) << app.output.toStdString();
    ASSERT_TRUE(press("ctrl+c"));
    ASSERT_TRUE(app.waitFor("✅ Copied screenshot to clipboard", 10000)) << app.output.toStdString();
    QByteArray png;
    ASSERT_TRUE(CommandTool::run(QStringLiteral("xclip"),
        {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
            QStringLiteral("image/png"), QStringLiteral("-o")},
        {}, &png));
    // Data that cannot be decoded gives a null image of size 0 by 0, so the size check below also
    // catches that.
    const QImage copy = QImage::fromData(png, "PNG");
    ASSERT_EQ(copy.size(), QSize(220, 180));
    // The region starts at x = 200: ground to 240, a stripe to 280.
    EXPECT_EQ(copy.pixelColor(20, 90), ground) << copy.pixelColor(20, 90).name().toStdString();
    // Column 60 of the copy is x = 260 on the screen, inside the stripe from 240 to 279; column 20
    // is x = 220, in the ground. Exact equality holds because PNG is lossless and the copy must
    // not carry the overlay's dimming.
    EXPECT_EQ(copy.pixelColor(60, 90), stripe) << copy.pixelColor(60, 90).name().toStdString();
    // The copy closes the editor.
    ASSERT_TRUE(app.waitFor("📊 Tracked: screenshot", 10000)) << app.output.toStdString();
    // The picture is the desktop's file: left where it is.
    ASSERT_EQ(portal.screenshotFiles().size(), 1);
    EXPECT_TRUE(QFileInfo::exists(portal.screenshotFiles().at(0)));

    // The same running app now meets a refusal, so the counts below include the successful first
    // half.
    portal.setScreenshot(FakeDesktopPortal::ScreenshotAnswer::Refuse);
    ASSERT_TRUE(app.launchAgain({QStringLiteral("--take-screenshot")}));
    ASSERT_TRUE(app.waitFor("⚠️ Screen Recording permission not granted", 10000))
        << app.output.toStdString();
    EXPECT_TRUE(app.output.contains("📸 Screenshot portal: the desktop did not allow Tavrin to "
                                    "take a screenshot; allow screenshots for Tavrin in the "
                                    "desktop's privacy settings"))
        << app.output.toStdString();
    // One call for each request: the refusal is not answered by asking again.
    EXPECT_EQ(portal.screenshotCalls().size(), 2);
    EXPECT_EQ(app.count("📸 Capture overlay up"), 1) << "no overlay for a refusal";
    quint32 alert = 0;
    // Being visible is enough for the alert, as no key is sent to it.
    ASSERT_TRUE(waitUntil(
        [&] {
            QByteArray out;
            CommandTool::run(QStringLiteral("xdotool"),
                {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                    QStringLiteral("--name"),
                    QStringLiteral("^Screen Recording Permission Required$")},
                {}, &out);
            alert = out.split('\n').value(0).trimmed().toUInt();
            return alert != 0;
        },
        10000));
    // Gives the alert time to be drawn before the screen is saved. The picture is for people to
    // look at; nothing is checked on it.
    QTest::qWait(300);
    QGuiApplication::primaryScreen()->grabWindow(0).save(
        QDir(shots).filePath(QStringLiteral("wayland-portal-refused.png")));
    ASSERT_TRUE(app.quit());
}

} // namespace
