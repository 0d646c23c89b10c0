#include "tests/e2e/TavrinProcess.h"
#include "tests/support/lib/CommandTool.h"
#include "tests/support/lib/DesktopTools.h"
#include "tests/support/lib/SessionFacility.h"
#include "tests/support/lib/TextFieldProcess.h"
#include "tests/support/lib/WaitUntil.h"
#include "tests/support/lib/XQuery.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

bool press(const char *keys)
{
    return DesktopTools::xdotool({QStringLiteral("key"), QString::fromLatin1(keys)});
}

// A rubber-band selection drawn with the real pointer.
bool dragSelection()
{
    return DesktopTools::xdotool({QStringLiteral("mousemove"), QStringLiteral("200"),
               QStringLiteral("200"), QStringLiteral("mousedown"), QStringLiteral("1")})
        && DesktopTools::xdotool(
            {QStringLiteral("mousemove"), QStringLiteral("360"), QStringLiteral("320")})
        && DesktopTools::xdotool({QStringLiteral("mousemove"), QStringLiteral("420"),
            QStringLiteral("380"), QStringLiteral("mouseup"), QStringLiteral("1")});
}

enum class Ending { CopyFromTheEditor, EscapeThenDiscard, EscapeOnTheSelection };

struct FocusCase
{
    const char *name;
    Ending ending;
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
    ASSERT_TRUE(DesktopTools::xdotool({QStringLiteral("type"), QStringLiteral("z")}));
    EXPECT_TRUE(field.waitForText(QStringLiteral("z"), 5000)) << field.text().toStdString();
    ASSERT_TRUE(app.quit());
}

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
    const auto onScreen = [](QPoint at) {
        return QGuiApplication::primaryScreen()
            ->grabWindow(0, at.x(), at.y(), 1, 1)
            .toImage()
            .pixelColor(0, 0);
    };
    const QColor before = onScreen(centre);
    ASSERT_TRUE(press("h"));
    ASSERT_TRUE(DesktopTools::drag(centre - QPoint(60, 0), centre + QPoint(60, 0)));
    ASSERT_TRUE(waitUntil([&] { return onScreen(centre) != before; }, 10000))
        << "no stroke on the canvas";
    const QColor shown = onScreen(centre);

    ASSERT_TRUE(press("ctrl+c"));
    ASSERT_TRUE(app.waitFor("✅ Copied screenshot to clipboard", 10000)) << app.output.toStdString();
    QByteArray png;
    ASSERT_TRUE(CommandTool::run(QStringLiteral("xclip"),
        {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
            QStringLiteral("image/png"), QStringLiteral("-o")},
        {}, &png));
    const QImage copy = QImage::fromData(png, "PNG");
    ASSERT_FALSE(copy.isNull());
    ASSERT_EQ(copy.size(), QSize(220, 180));
    const QColor copied = copy.pixelColor(copy.width() / 2, copy.height() / 2);
    const auto near = [](const QColor &a, const QColor &b) {
        return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3
            && std::abs(a.blue() - b.blue()) <= 3;
    };
    EXPECT_TRUE(near(copied, shown))
        << "copied " << copied.name().toStdString() << ", shown " << shown.name().toStdString();
    ASSERT_TRUE(app.quit());
}

} // namespace
