/*
 * Checks the path of an annotated capture from pixels to clipboard: drawing, PNG encoding, private
 * files and the exported mime data. The render tests build small synthetic images, hand the
 * renderer annotations measured in points with y pointing up, and sample the result through at()
 * and near(). The file tests write into ScreenshotFiles::directory(), and the export tests drive a
 * ScreenshotSession through the same directory and the application's clipboard. Both are shared
 * between tests, so a test that puts something odd in the directory's place takes it away again.
 */
#include "HaldenKit/Components/Dialog.h"
#include "HaldenKit/Components/Text.h"
#include "HaldenKit/Theme/TypographyToken.h"
#include "app/screenshot/AnnotationText.h"
#include "app/screenshot/GaussianBlur.h"
#include "app/screenshot/ScreenshotClipboard.h"
#include "app/screenshot/ScreenshotEditorHost.h"
#include "app/screenshot/ScreenshotFiles.h"
#include "app/screenshot/ScreenshotRenderer.h"
#include "app/screenshot/ScreenshotSession.h"
#include "platform/core/Log.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QMimeData>
#include <QPainter>
#include <QRandomGenerator>
#include <QUrl>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

namespace {
// The size is in pixels, so with dpr 2 a 200 by 100 image covers only 100 by 50 points. RGB32 has
// no alpha channel, which lets tests compare results with the capture directly.
QImage solid(int w, int h, QColor color, qreal dpr = 1)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    image.setDevicePixelRatio(dpr);
    return image;
}

// Vertical black and white stripes, 4 pixels wide: blurring turns them grey.
QImage stripes(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            image.setPixel(x, y, (x / 4) % 2 ? 0xffffffff : 0xff000000);
        }
    }
    return image;
}

// The pixel under a y-up point of the image.
QColor at(const QImage &image, qreal x, qreal yUp)
{
    // The height is brought to points before y is flipped, then the result is scaled back to
    // pixels. At dpr 1 and height 100, yUp 20 reads row 80; at dpr 2 the image is 50 points high,
    // so yUp 20 reads row (50 - 20) * 2 = 60.
    const qreal dpr = image.devicePixelRatio();
    return image.pixelColor(int(x * dpr), int((image.height() / dpr - yUp) * dpr));
}

// Compares red, green and blue separately and ignores alpha. The tolerance leaves room for
// antialiasing and rounding; 0 demands the exact colour.
bool near(QColor a, QColor b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

// Only the nine permission bits are kept, so the result compares directly with octal values such
// as 0600 whatever the file type.
mode_t modeOf(const QString &path)
{
    struct stat info
    {
    };
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 0777;
}
} // namespace

TEST(ScreenshotRender, WithoutAnnotationsTheCaptureIsUnchanged)
{
    const QImage capture = stripes(64, 32);
    const QImage rendered = ScreenshotRenderer::renderAnnotatedImage(capture, {});
    // QImage's comparison takes the format into account, so the result is brought to the capture's
    // RGB32 first.
    EXPECT_EQ(rendered.convertToFormat(QImage::Format_RGB32), capture);
    // A null capture gives a null result instead of an empty picture.
    EXPECT_TRUE(ScreenshotRenderer::renderAnnotatedImage(QImage(), {}).isNull());
}

TEST(ScreenshotRender, BlurLiesUnderEverythingAndBlursTheCapture)
{
    const QImage capture = stripes(200, 100);
    ArrowAnnotation arrow;
    arrow.color = Qt::red;
    arrow.strokeWidth = 4;
    arrow.startPoint = {20, 50};
    arrow.endPoint = {180, 50};
    BlurAnnotation blur;
    // Ten points are left free on each side, so the same rectangle serves y-up and y-down: in an
    // image 100 high, 10 to 90 flips onto itself. That is why the QRect used further down has the
    // same numbers.
    blur.rect = {10, 10, 180, 80};
    // The blur comes after the arrow in the list, yet is drawn under it.
    const QImage rendered = ScreenshotRenderer::renderAnnotatedImage(capture, {arrow, blur});

    EXPECT_TRUE(near(at(rendered, 100, 50), Qt::red, 10)) << "the arrow stays on top";
    // Away from the arrow the stripes are grey, and no red was blurred in.
    const QColor blurred = at(rendered, 100, 20);
    // Black and white in equal parts average 127.5; the margin of 24 allows for what is left of
    // the stripes.
    EXPECT_NEAR(blurred.red(), 128, 24);
    // Equal red and green show that the grey is neutral. Had the red arrow been drawn before the
    // blur, red would be the larger.
    EXPECT_EQ(blurred.red(), blurred.green());
    // at() turns the point (5, 5) into column 5, row 95, which lies outside the blurred rectangle,
    // so the tolerance is 0.
    EXPECT_TRUE(near(at(rendered, 5, 5), capture.pixelColor(5, 95), 0)) << "outside: untouched";

    // Exactly what the blur gives the capture's region, drawn opaque to its edges.
    const QImage region = GaussianBlur::blurredRegion(capture, QRect(10, 10, 180, 80), 15);
    // The region starts at (10, 10), so the picture's pixel (12, 80) is the region's pixel (2,
    // 70).
    EXPECT_EQ(rendered.pixelColor(12, 80).rgb(), region.pixelColor(2, 70).rgb());
    EXPECT_EQ(rendered.pixelColor(10, 10).alpha(), 255);
    EXPECT_FALSE(rendered.hasAlphaChannel());
}

TEST(ScreenshotRender, BlurEdgesRepeatTheRegionNotItsSurroundings)
{
    // A white region inside black: blurred from its own clamped edges it stays white.
    QImage capture = solid(100, 100, Qt::black);
    {
        // The painter lives in its own block so that it has finished with the image before the
        // renderer reads it.
        QPainter painter(&capture);
        painter.fillRect(QRect(30, 30, 40, 40), Qt::white);
    }
    BlurAnnotation blur;
    // Covers pixels 30 to 69 both ways. The checks below take the first and the last pixel inside
    // and the nearest one outside, where an offset of one or a blur sampling the black around it
    // would show.
    blur.rect = {30, 30, 40, 40};
    const QImage rendered = ScreenshotRenderer::renderAnnotatedImage(capture, {blur});
    EXPECT_EQ(rendered.pixelColor(30, 30), QColor(Qt::white));
    EXPECT_EQ(rendered.pixelColor(69, 69), QColor(Qt::white));
    EXPECT_EQ(rendered.pixelColor(29, 29), QColor(Qt::black));

    // A region that misses the image draws nothing.
    BlurAnnotation outside;
    outside.rect = {500, 500, 10, 10};
    BlurAnnotation empty;
    empty.rect = {10, 10, 0, 0};
    // Both kinds of rectangle are passed together: one wholly beyond the image and one of zero
    // size. The result must equal the capture in format as well as in pixels.
    EXPECT_EQ(ScreenshotRenderer::renderAnnotatedImage(capture, {outside, empty}), capture);
}

TEST(ScreenshotRender, HighlighterMarkerAndText)
{
    const QImage capture = solid(200, 200, Qt::white);
    HighlighterAnnotation highlighter;
    highlighter.color = Qt::red;
    highlighter.strokeWidth = 20;
    // A horizontal stroke 20 wide along y = 150 covers about 140 to 160, well away from the marker
    // and the text, so each can be sampled alone.
    highlighter.points = {{10, 150}, {190, 150}};
    NumberedMarkerAnnotation marker;
    marker.color = Qt::blue;
    marker.center = {50, 50};
    marker.radius = 20;
    marker.number = 7;
    TextAnnotation text;
    text.color = Qt::black;
    text.text = QStringLiteral("T");
    text.fontSize = 60;
    text.position = {120, 20};
    const QImage rendered
        = ScreenshotRenderer::renderAnnotatedImage(capture, {highlighter, marker, text});

    // Red at 0.4 over white.
    EXPECT_TRUE(near(at(rendered, 100, 150), QColor(255, 153, 153), 3))
        << qPrintable(at(rendered, 100, 150).name());
    // The y-up model is flipped once: y = 150 lies in the picture's upper quarter.
    EXPECT_TRUE(near(rendered.pixelColor(100, 50), QColor(255, 153, 153), 3));

    // The marker: blue disc, white ring on its edge, a white number in its middle.
    EXPECT_TRUE(near(at(rendered, 50, 50 + 14), Qt::blue, 10));
    // The ring is thin and antialiased, so it is allowed a wider tolerance than the disc. It is
    // sampled at the top and at the left to show that it goes round.
    EXPECT_TRUE(near(at(rendered, 50, 50 + 20), Qt::white, 40));
    EXPECT_TRUE(near(at(rendered, 50 - 20, 50), Qt::white, 40));
    // Counts nearly white pixels in a window of 13 by 17 around the centre. A count is used
    // because the exact pixels of the digit depend on how the font is rasterised; without a number
    // the window would be plain blue and the count 0.
    int whiteInside = 0;
    for (int dx = -6; dx <= 6; ++dx) {
        for (int dy = -8; dy <= 8; ++dy) {
            whiteInside += near(at(rendered, 50 + dx, 50 + dy), Qt::white, 60) ? 1 : 0;
        }
    }
    EXPECT_GT(whiteInside, 10);

    // Text stands upright: a "T" has more ink in its upper half.
    const QRectF box = text.bounds();
    // In at()'s y-up coordinates a larger y is higher in the picture, so pixels above the centre
    // of the box count as upper. The bar of the "T" lies there; text drawn upside down would
    // reverse the two counts.
    int upper = 0, lower = 0;
    for (int x = int(box.left()); x < int(box.right()); ++x) {
        for (int y = int(box.top()); y < int(box.bottom()); ++y) {
            if (at(rendered, x, y).lightness() < 128) {
                (y > box.center().y() ? upper : lower) += 1;
            }
        }
    }
    EXPECT_GT(upper, 0);
    EXPECT_GT(upper, lower);
}

// Annotation text is set in the interface's font, whatever the desktop's default font is, so the
// copy shows what the editor showed.
TEST(ScreenshotRender, TextIsSetInTheInterfaceFont)
{
    const QFont interfaceFont = TypographyToken {14, FontWeight::medium}.font();
    // QFontInfo reports the font that was really matched, not the one asked for, so this also
    // fails when Inter cannot be loaded and a substitute takes its place.
    EXPECT_EQ(QFontInfo(AnnotationText::textFont()).family(), QStringLiteral("Inter"));
    EXPECT_EQ(AnnotationText::textFont().weight(), interfaceFont.weight());
    EXPECT_EQ(QFontInfo(AnnotationText::markerFont()).family(), QStringLiteral("Inter"));
    EXPECT_EQ(AnnotationText::markerFont().weight(), QFont::Bold);
}

TEST(ScreenshotRender, HiDpiCaptureExportsItsNativePixels)
{
    const QImage capture = solid(200, 100, Qt::white, 2);
    RectangleAnnotation rect;
    rect.color = Qt::black;
    rect.strokeWidth = 2;
    rect.rect = {10, 10, 30, 20};
    const QImage rendered = ScreenshotRenderer::renderAnnotatedImage(capture, {rect});
    // The result keeps 200 by 100 pixels and the ratio of 2, so in points it is still 100 by 50.
    EXPECT_EQ(rendered.size(), QSize(200, 100));
    EXPECT_EQ(rendered.deviceIndependentSize(), QSizeF(100, 50));
    // The outline at x = 10 points lies at pixel 20.
    EXPECT_TRUE(near(rendered.pixelColor(20, 100 - 40), Qt::black, 10));
}

TEST(ScreenshotFilesTest, PngReadsBackToTheSamePixels)
{
    // Opaque and translucent, taller than one band of rows, with content every filter meets.
    QImage opaque = stripes(301, 517);
    {
        // Drawing ends with this block, before the image is shared with the list that is encoded
        // below.
        QPainter painter(&opaque);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::red, 7));
        painter.drawEllipse(QRect(20, 40, 250, 400));
    }
    QImage translucent(97, 300, QImage::Format_ARGB32);
    for (int y = 0; y < translucent.height(); ++y) {
        for (int x = 0; x < translucent.width(); ++x) {
            // Alpha runs through the values from 0 to 255 as x + y grows, so fully transparent
            // pixels are included and their colour has to survive too.
            translucent.setPixel(x, y, qRgba(x * 2, y % 256, (x * y) % 256, (x + y) % 256));
        }
    }
    // Noise compresses to more than deflate's first output buffer; one column is narrower than
    // a pixel's bytes reach back.
    QImage noise(400, 300, QImage::Format_RGB32);
    // The fixed seed gives the same noise in every run, so a failure can be repeated.
    QRandomGenerator random(5);
    for (int y = 0; y < noise.height(); ++y) {
        for (int x = 0; x < noise.width(); ++x) {
            // The top byte is set because RGB32 pixels are stored as 0xffRRGGBB.
            noise.setPixel(x, y, random.generate() | 0xff000000u);
        }
    }
    QImage column(1, 150, QImage::Format_ARGB32);
    for (int y = 0; y < column.height(); ++y) {
        // Alpha stays between 100 and 199, so each pixel of the column is translucent.
        column.setPixel(0, y, qRgba(y, 255 - y, y * 3 % 256, 100 + y % 100));
    }
    for (const QImage &image : {opaque, translucent, noise, column}) {
        const QByteArray png = ScreenshotFiles::encodePng(image);
        ASSERT_FALSE(png.isEmpty());
        QImage decoded;
        ASSERT_TRUE(decoded.loadFromData(png, "png"));
        EXPECT_EQ(decoded.size(), image.size());
        // An opaque image must come back without an alpha channel, and a translucent one with it.
        EXPECT_EQ(decoded.hasAlphaChannel(), image.hasAlphaChannel());
        // The decoder may choose another pixel format than the source had, so both sides are
        // converted before they are compared.
        EXPECT_EQ(decoded.convertToFormat(QImage::Format_ARGB32),
            image.convertToFormat(QImage::Format_ARGB32));
    }
    EXPECT_TRUE(ScreenshotFiles::encodePng(QImage()).isEmpty());
}

TEST(ScreenshotFilesTest, PrivateFilesThatNeverReplaceEachOther)
{
    // The time goes into the name in its shortest form: .25 and .1 keep just their digits,
    // although .1 has no exact binary value, and a whole number gets no decimal point.
    EXPECT_EQ(ScreenshotFiles::copyFileName(1765000000.25),
        QStringLiteral("Screenshot-1765000000.25.png"));
    EXPECT_EQ(
        ScreenshotFiles::copyFileName(1765000000.1), QStringLiteral("Screenshot-1765000000.1.png"));
    EXPECT_EQ(
        ScreenshotFiles::dragFileName(1765000000), QStringLiteral("Screenshot-1765000000.png"));

    const auto first = ScreenshotFiles::writeNewFile(QStringLiteral("Screenshot-5.png"), "one");
    // The name is already taken, so the number goes before the extension, giving
    // Screenshot-5-2.png, and the first file keeps its content.
    const auto second = ScreenshotFiles::writeNewFile(QStringLiteral("Screenshot-5.png"), "two");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(QFileInfo(*first).fileName(), QStringLiteral("Screenshot-5.png"));
    EXPECT_EQ(QFileInfo(*second).fileName(), QStringLiteral("Screenshot-5-2.png"));
    // Only the owner may read or write the file, and only the owner may enter the directory.
    EXPECT_EQ(modeOf(*second), 0600u);
    EXPECT_EQ(modeOf(ScreenshotFiles::directory()), 0700u);
    QFile read(*first);
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    EXPECT_EQ(read.readAll(), QByteArray("one"));

    // A link planted where the next name would go is not followed.
    const QString planted = ScreenshotFiles::directory() + QStringLiteral("/Screenshot-6.png");
    // The link's target does not exist. A check that follows links would take the name for free,
    // and writing through it would create /tmp/not-ours, whose absence is tested below.
    ASSERT_EQ(::symlink("/tmp/not-ours", QFile::encodeName(planted).constData()), 0);
    const auto beside = ScreenshotFiles::writeNewFile(QStringLiteral("Screenshot-6.png"), "x");
    ASSERT_TRUE(beside);
    EXPECT_EQ(QFileInfo(*beside).fileName(), QStringLiteral("Screenshot-6-2.png"));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/not-ours")));
    QFile::remove(planted);

    // Older than a day goes, the rest stays.
    struct utimbuf old
    {
    };
    // Two days back is clearly past the limit of one day. Only the first file is aged; the second
    // keeps its fresh time and has to survive.
    old.actime = old.modtime = time(nullptr) - 2 * 24 * 3600;
    ASSERT_EQ(::utime(QFile::encodeName(*first).constData(), &old), 0);
    // The returned count is the number of files removed, so the directory must hold no other old
    // file at this point.
    EXPECT_EQ(ScreenshotFiles::pruneOlderThan(), 1);
    EXPECT_FALSE(QFileInfo::exists(*first));
    EXPECT_TRUE(QFileInfo::exists(*second));
}

TEST(ScreenshotExport, ClipboardHoldsTheFileAndItsBytes)
{
    ScreenshotSession session;
    // 120 by 80 pixels at a ratio of 2 are 60 by 40 points, so the arrow below fits inside.
    session.handleCapturedImage(solid(120, 80, Qt::darkCyan, 2));
    ASSERT_NE(session.editorWindow(), nullptr);
    ArrowAnnotation arrow;
    arrow.color = Qt::yellow;
    arrow.strokeWidth = 3;
    arrow.startPoint = {5, 5};
    arrow.endPoint = {50, 30};
    session.addAnnotation(arrow);
    bool closed = false;
    QObject::connect(&session, &ScreenshotSession::editorClosed, [&closed] { closed = true; });

    // Starts before the copy, so that the message written by the copy is caught.
    Log::Capture log;
    ASSERT_TRUE(session.copyToClipboard());
    EXPECT_TRUE(closed);
    EXPECT_EQ(session.editorWindow(), nullptr);

    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->urls().size(), 1);
    const QString path = data->urls().front().toLocalFile();
    EXPECT_TRUE(QFileInfo(path).fileName().startsWith(QStringLiteral("Screenshot-")));
    EXPECT_TRUE(log.contains(
        QStringLiteral("✅ Copied screenshot to clipboard as file: ") + QFileInfo(path).fileName()));
    EXPECT_EQ(QFileInfo(path).absolutePath(), ScreenshotFiles::directory());
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(modeOf(ScreenshotFiles::directory()), 0700u);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The picture is offered as the very bytes of the file, so pasting an image and pasting the
    // file give the same PNG.
    EXPECT_EQ(data->data(QStringLiteral("image/png")), bytes);
    // File managers that read this format expect the word "copy", a line break and then the
    // encoded URL.
    EXPECT_EQ(data->data(QStringLiteral("x-special/gnome-copied-files")),
        QByteArrayLiteral("copy\n") + QUrl::fromLocalFile(path).toEncoded());
    const QImage decoded = QImage::fromData(bytes, "png");
    // The size in points would be 60 by 40; the export must not shrink to it.
    EXPECT_EQ(decoded.size(), QSize(120, 80)) << "exported at the capture's pixels";
}

TEST(ScreenshotExport, AFailedWriteKeepsTheEditorAndTheClipboard)
{
    // Set before the failing copy, so that the text can be found untouched afterwards.
    QGuiApplication::clipboard()->setText(QStringLiteral("keep me"));
    // The private folder's place is taken by a file: nothing can be written.
    QDir().mkpath(QFileInfo(ScreenshotFiles::directory()).absolutePath());
    // Earlier tests may have left a real directory here, which has to go before a file can take
    // its name.
    QDir(ScreenshotFiles::directory()).removeRecursively();
    {
        // Leaving the block closes the file. It stays on disk, and a directory of the same name
        // cannot be created over it.
        QFile blocker(ScreenshotFiles::directory());
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    ScreenshotSession session;
    session.handleCapturedImage(solid(40, 40, Qt::gray));
    session.addAnnotation(BlurAnnotation {});
    Log::Capture log;
    EXPECT_FALSE(session.copyToClipboard());
    EXPECT_TRUE(log.contains(QStringLiteral("⚠️ Failed to save screenshot: ")));
    ASSERT_NE(session.editorWindow(), nullptr) << "the annotations are not lost";
    // The single annotation, left at its default values, only serves to show that the session kept
    // its state.
    EXPECT_EQ(session.annotations().size(), 1u);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("keep me"));
    // The message is looked up by object name inside the editor's own widget, so the editor has to
    // be still open, as asserted above.
    auto *message = session.editorWindow()->widget()->findChild<HUI::Dialog *>(
        QStringLiteral("ScreenshotErrorMessage"));
    ASSERT_NE(message, nullptr);
    auto *text = qobject_cast<HUI::Text *>(message->body());
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->text().contains(QStringLiteral("could not be saved")));
    // Frees the name again, so that later tests can create the directory.
    QFile::remove(ScreenshotFiles::directory());
}

TEST(ScreenshotExport, MimeDataForOneFile)
{
    // The caller owns the returned object, hence the unique_ptr. The path is only turned into a
    // URL here; the test creates no such file.
    std::unique_ptr<QMimeData> data(
        ScreenshotClipboard::makeMimeData(QStringLiteral("/tmp/a b.png"), QByteArray("PNG")));
    EXPECT_EQ(data->urls(), QList<QUrl> {QUrl::fromLocalFile(QStringLiteral("/tmp/a b.png"))});
    // The space has to appear as %20, while the urls() check above compares QUrl objects.
    EXPECT_EQ(data->data(QStringLiteral("x-special/gnome-copied-files")),
        QByteArray("copy\nfile:///tmp/a%20b.png"));
    EXPECT_EQ(data->data(QStringLiteral("image/png")), QByteArray("PNG"));
}
