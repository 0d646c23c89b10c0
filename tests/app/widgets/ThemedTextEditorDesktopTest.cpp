/*
 * Checks on a real X11 screen that a text editor shows its selection in one theme colour while
 * focused and in a muted one after another window becomes active. Theme colours can be
 * translucent, so the expected colour is first blended over the window's background and then
 * looked for in a grab of the screen. Each look is repeated until it matches or 5 seconds have
 * passed.
 */
#include "app/widgets/ThemedTextEditor.h"
#include "tests/support/lib/DesktopTools.h"
#include "tests/support/lib/SessionFacility.h"
#include "tests/support/lib/TextFieldProcess.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Writes the picture to the same file on each call, so after repeated tries the last look is the
// one kept.
QImage shoot(QWidget *widget, const QString &name)
{
    QCoreApplication::processEvents();
    const QPoint at = widget->mapToGlobal(QPoint(0, 0));
    const QImage image = QGuiApplication::primaryScreen()
                             ->grabWindow(0, at.x(), at.y(), widget->width(), widget->height())
                             .toImage();
    QDir().mkpath(QStringLiteral(TAVRIN_SCREENSHOT_DIR));
    image.save(QStringLiteral(TAVRIN_SCREENSHOT_DIR "/themed-text-editor-") + name
        + QStringLiteral(".png"));
    return image;
}

// One matching pixel is enough. Each channel may be off by 2 of 255, which absorbs rounding in the
// blending.
bool shows(const QImage &image, QColor colour)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (qAbs(c.red() - colour.red()) <= 2 && qAbs(c.green() - colour.green()) <= 2
                && qAbs(c.blue() - colour.blue()) <= 2) {
                return true;
            }
        }
    }
    return false;
}

// A token as it shows over the window's background.
QColor over(const Color &token, const Color &background)
{
    // At alpha 0.25 the result is a quarter token and three quarters background; a clear token
    // counts as 0 and gives the plain background.
    const double a = token.isClear() ? 0 : token.alpha();
    return QColor::fromRgbF(float(token.red() * a + background.red() * (1 - a)),
        float(token.green() * a + background.green() * (1 - a)),
        float(token.blue() * a + background.blue() * (1 - a)));
}

} // namespace

TEST(ThemedTextEditorDesktop, SelectionTurnsMutedWhenAnotherWindowTakesTheFocus)
{
    if (!DesktopTools::hasX11Desktop()) {
        TAVRIN_SKIP_OUTSIDE_SESSION() << "needs the private desktop session (X11)";
    }
    const Theme &theme = Theme::dark();
    QWidget window;
    window.setWindowTitle(QStringLiteral("Editor"));
    // Gives the window the very colour that over() blends with.
    window.setStyleSheet(
        QStringLiteral("background: %1").arg(QColor(theme.bgColor.default_).name()));
    auto *layout = new QVBoxLayout(&window);
    auto *editor = new ThemedTextEditor(
        HUI::Binding<QString>(QStringLiteral("Selected words\nin two lines")), theme);
    layout->addWidget(editor);
    window.resize(320, 120);
    window.move(600, 400);
    window.show();
    ASSERT_TRUE(DesktopTools::activate(quint32(window.winId())));
    editor->setFocus();
    editor->selectAll();
    ASSERT_TRUE(waitUntil([&] { return editor->hasFocus(); }, 5000));
    const Color &background = theme.bgColor.default_;
    // The compositor shows a repaint a moment after it is made.
    EXPECT_TRUE(waitUntil(
        [&] {
            return shows(shoot(editor, QStringLiteral("focused")),
                over(theme.selection.bgColor, background));
        },
        5000));

    TextFieldProcess other(QStringLiteral(TAVRIN_TEXT_FIELD));
    ASSERT_TRUE(other.start());
    ASSERT_TRUE(other.activate());
    ASSERT_TRUE(waitUntil([&] { return !window.isActiveWindow(); }, 5000));
    // The editor's own answer is checked first, then the pixels on the screen.
    EXPECT_EQ(editor->selectionColor(), QColor(theme.bgColor.muted));
    // The other window may cover part of ours: raise ours without activating it to look.
    window.raise();
    EXPECT_TRUE(waitUntil(
        [&] {
            return shows(
                shoot(editor, QStringLiteral("inactive")), over(theme.bgColor.muted, background));
        },
        5000));
    // Had raising the window also activated it, the muted colour would not have been seen in the
    // inactive state.
    EXPECT_FALSE(window.isActiveWindow());
}
