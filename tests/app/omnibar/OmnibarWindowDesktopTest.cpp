#include "app/omnibar/CustomTextField.h"
#include "app/omnibar/OmnibarView.h"
#include "app/omnibar/OmnibarWindow.h"
#include "app/dictation/DeferredTextCapture.h"
#include "platform/x11/GlobalShortcutService.h"
#include "platform/x11/X11DesktopBackend.h"
#include "tests/app/omnibar/IndexerHarness.h"
#include "tests/support/lib/DesktopTools.h"
#include "tests/support/lib/SessionFacility.h"
#include "tests/support/lib/TextFieldProcess.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

bool xdotool(const QStringList &args)
{
    return DesktopTools::xdotool(args);
}

// The panel in the private session, shown by its own Alt+Space grab, over a text field of
// another process; snippet pastes and the capture go through the real X11 backend.
class OmnibarWindowDesktopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!DesktopTools::hasX11Desktop()) {
            TAVRIN_SKIP_OUTSIDE_SESSION() << "needs the private desktop session (X11)";
        }
        ASSERT_TRUE(field.start());
        ASSERT_TRUE(DesktopTools::activate(field.windowId()));
        backend = std::make_unique<X11DesktopBackend>();
        DesktopBackend::setShared(backend.get());
        index.snippets = {TextSnippet {QUuid::createUuid(), QStringLiteral("Greeting"), {}, QStringLiteral("Kind regards"), true}};
        index.scanned = {IndexerHarness::app(QStringLiteral("Calendar Tool")), IndexerHarness::app(QStringLiteral("Clock Tool"))};
        index.make().publishScan(index.scanned);
        OmnibarWindow::Options options;
        options.viewModel.indexer = index.indexer.get();
        options.viewModel.defaults = &index.defaults;
        options.viewModel.launch = [this](const QString &path, std::optional<quint32> time, QString *) {
            launched << path;
            launchTime = time;
            return true;
        };
        options.defaults = &index.defaults;
        options.desktop = backend.get();
        window = std::make_unique<OmnibarWindow>(options);
        shortcuts = std::make_unique<GlobalShortcutService>(*backend, index.defaults);
        shortcuts->define(QStringLiteral("showOmnibar"), KeyboardShortcut::fromFlags(49, KeyboardShortcut::flagOption));
        shortcuts->onKeyUp(QStringLiteral("showOmnibar"), [this] { window->toggleWindow(); });
        ASSERT_TRUE(TextFieldProcess::waitUntil(
            [&] { return shortcuts->status(QStringLiteral("showOmnibar")) == GlobalShortcutService::Status::Active; }, 5000));
    }
    void TearDown() override
    {
        shortcuts.reset();
        window.reset();
        DesktopBackend::setShared(nullptr);
    }

    bool open()
    {
        if (!xdotool({QStringLiteral("key"), QStringLiteral("alt+space")})) {
            return false;
        }
        return TextFieldProcess::waitUntil(
            [&] { return window->isVisible() && DesktopTools::activeWindow() == quint32(window->winId()); }, 5000);
    }
    QString typed() const { return window->viewModel().searchText(); }
    void screenshot(const QString &name)
    {
        QCoreApplication::processEvents();
        QDir().mkpath(QStringLiteral(TAVRIN_SCREENSHOT_DIR "/omnibar-session"));
        const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, window->x(), window->y(), window->width(), window->height());
        shot.save(QStringLiteral(TAVRIN_SCREENSHOT_DIR "/omnibar-session/") + name + QStringLiteral(".png"));
    }

    TextFieldProcess field {QStringLiteral(TAVRIN_TEXT_FIELD)};
    IndexerHarness index;
    std::unique_ptr<X11DesktopBackend> backend;
    std::unique_ptr<OmnibarWindow> window;
    std::unique_ptr<GlobalShortcutService> shortcuts;
    QStringList launched;
    std::optional<quint32> launchTime;
};

TEST_F(OmnibarWindowDesktopTest, TheHotKeyGivesItTheKeyboardAndEscapeGivesItBack)
{
    ASSERT_TRUE(open()) << "shown and active after the hot key";
    EXPECT_EQ(window->width(), 688);
    // Typed at once: the field has the keyboard from the first key.
    ASSERT_TRUE(xdotool({QStringLiteral("type"), QStringLiteral("clo")}));
    ASSERT_TRUE(TextFieldProcess::waitUntil([&] { return typed() == QStringLiteral("clo"); }, 5000)) << typed().toStdString();
    EXPECT_TRUE(field.text().isEmpty()) << "nothing reached the field behind";
    ASSERT_FALSE(window->viewModel().results().isEmpty());
    EXPECT_EQ(window->viewModel().results().at(0).title, QStringLiteral("Clock Tool"));
    screenshot(QStringLiteral("results"));

    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    ASSERT_TRUE(TextFieldProcess::waitUntil([&] { return !window->isVisible(); }, 5000));
    EXPECT_TRUE(TextFieldProcess::waitUntil([&] { return DesktopTools::activeWindow() == field.windowId(); }, 5000))
        << "the focus goes back where it came from";

    // The next show starts empty, at the same top edge.
    const int top = window->y();
    ASSERT_TRUE(open());
    EXPECT_TRUE(typed().isEmpty());
    EXPECT_EQ(window->y(), top);
    screenshot(QStringLiteral("empty"));
    ASSERT_TRUE(xdotool({QStringLiteral("type"), QStringLiteral("cal")}));
    ASSERT_TRUE(TextFieldProcess::waitUntil([&] { return typed() == QStringLiteral("cal"); }, 5000));
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
    ASSERT_TRUE(TextFieldProcess::waitUntil([&] { return !launched.isEmpty(); }, 5000));
    EXPECT_EQ(launched.at(0), index.scanned[0].path);
    EXPECT_TRUE(launchTime.has_value() && *launchTime > 0) << "the launch carries the hot key's time";
    EXPECT_FALSE(window->isVisible());
}

TEST_F(OmnibarWindowDesktopTest, ActivatingAnotherWindowHidesIt)
{
    ASSERT_TRUE(open());
    ASSERT_TRUE(DesktopTools::activate(field.windowId()));
    EXPECT_TRUE(TextFieldProcess::waitUntil([&] { return !window->isVisible(); }, 5000))
        << "another window activated within the first 0.2 s still hides it";
}

} // namespace
