#include "HaldenKit/Theme/ThemeEnvironment.h"
#include "HaldenKit/Theme/ThemedWidget.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Test discovery runs the program without the test's environment; widgets here always draw
// offscreen.
const bool offscreen = [] {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    return true;
}();

// Fills itself with the theme's default background and counts what the environment tells it.
class Probe : public HUI::ThemedWidget
{
public:
    using ThemedWidget::ThemedWidget;
    int changes = 0;
    int paints = 0;

protected:
    void themeChanged() override { ++changes; }
    void paintEvent(QPaintEvent *) override
    {
        ++paints;
        QPainter(this).fillRect(rect(), theme().bgColor.default_);
    }
};

void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

} // namespace

TEST(ThemeScope, DefaultIsLightWithoutAnySetting)
{
    Probe probe;
    EXPECT_EQ(probe.theme().name, "light");
    EXPECT_EQ(HUI::themeFor(nullptr).name, "light");
    EXPECT_EQ(probe.colorScheme(), ColorScheme::light);
    const QColor text = probe.defaultTextColor();
    EXPECT_EQ(text.rgb() & 0xFFFFFF, 0u);
    EXPECT_NEAR(text.alphaF(), 0.85, 1e-3);
}

TEST(ThemeScope, InnermostWinsAndOneSignalPerChange)
{
    QWidget root;
    auto *outerChild = new Probe(&root);
    auto *inner = new QWidget(&root);
    auto *innerChild = new Probe(inner);
    QSignalSpy spy(&HUI::ThemeEnvironment::shared(), &HUI::ThemeEnvironment::themeChanged);

    HUI::withTheme(&root, Theme::dark());
    HUI::withTheme(inner, Theme::lightTavrin());
    EXPECT_EQ(outerChild->theme().name, "dark");
    EXPECT_EQ(innerChild->theme().name, "light-tavrin");
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(outerChild->changes, 1);
    EXPECT_EQ(innerChild->changes, 2); // dark first, then the inner setting

    const quint64 before = HUI::ThemeEnvironment::shared().version();
    HUI::withTheme(&root, Theme::darkDimmed());
    ASSERT_EQ(spy.count(), 3);
    EXPECT_EQ(spy.last().at(0).value<QWidget *>(), &root);
    EXPECT_GT(spy.last().at(1).toULongLong(), before);
    EXPECT_EQ(outerChild->changes, 2);
    EXPECT_EQ(innerChild->changes, 2) << "shadowed by the inner setting";

    // The same name again is no change: no signal, no notification.
    HUI::withTheme(&root, Theme::darkDimmed());
    EXPECT_EQ(spy.count(), 3);
    EXPECT_EQ(outerChild->changes, 2);

    HUI::clearTheme(inner);
    EXPECT_EQ(innerChild->theme().name, "dark.dimmed");
    EXPECT_EQ(innerChild->changes, 3);
    HUI::clearTheme(&root);
    EXPECT_EQ(outerChild->theme().name, "light");
}

TEST(ThemeScope, ReparentedWidgetsFollowTheirNewScope)
{
    QWidget darkRoot, tavrinRoot;
    HUI::withTheme(&darkRoot, Theme::dark());
    HUI::withTheme(&tavrinRoot, Theme::lightTavrin());
    auto *probe = new Probe(&darkRoot);
    auto *container = new QWidget(&darkRoot);
    auto *nested = new Probe(container);
    EXPECT_EQ(nested->theme().name, "dark");
    EXPECT_EQ(nested->changes, 0);

    probe->setParent(&tavrinRoot);
    EXPECT_EQ(probe->theme().name, "light-tavrin");
    EXPECT_EQ(probe->changes, 1);

    // A plain container carries its themed descendants along.
    container->setParent(&tavrinRoot);
    EXPECT_EQ(nested->theme().name, "light-tavrin");
    EXPECT_EQ(nested->changes, 1);

    // Out of every scope: the default.
    container->setParent(nullptr);
    EXPECT_EQ(nested->theme().name, "light");
    EXPECT_EQ(nested->changes, 2);
    delete container;
}

TEST(ThemeScope, EachWidgetRepaintsOnceInTheNewTheme)
{
    QWidget window;
    window.resize(200, 200);
    auto *layout = new QVBoxLayout(&window);
    std::vector<Probe *> probes;
    for (int i = 0; i < 20; ++i) {
        probes.push_back(new Probe);
        layout->addWidget(probes.back());
    }
    HUI::withTheme(&window, Theme::light());
    HUI::withThemeColorScheme(&window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    settle();
    for (Probe *probe : probes) {
        probe->paints = 0;
        probe->changes = 0;
    }

    HUI::withTheme(&window, Theme::dark());
    settle();
    for (Probe *probe : probes) {
        EXPECT_EQ(probe->paints, 1);
        EXPECT_EQ(probe->changes, 1);
    }
    const QImage image = probes.front()->grab().toImage();
    EXPECT_EQ(image.pixelColor(2, 2).rgb(), Theme::dark().bgColor.default_.toQColor().rgb());
    // The window's own background follows the scheme palette too.
    const QImage whole = window.grab().toImage();
    EXPECT_EQ(whole.pixelColor(1, 1).rgb(), Theme::dark().bgColor.default_.toQColor().rgb());
}

TEST(ThemeScope, ColorSchemeFollowsTheThemeWhereItIsApplied)
{
    QWidget root;
    auto *label = new QLabel(&root);
    auto *inner = new QWidget(&root);
    auto *probe = new Probe(inner);

    HUI::withTheme(&root, Theme::dark());
    HUI::withThemeColorScheme(&root);
    EXPECT_EQ(HUI::colorSchemeFor(label), ColorScheme::dark);
    EXPECT_EQ(label->palette().color(QPalette::Window), Theme::dark().bgColor.default_.toQColor());
    const QColor text = label->palette().color(QPalette::WindowText);
    EXPECT_EQ(text.rgb() & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_NEAR(text.alphaF(), 0.85, 1e-3);
    EXPECT_EQ(label->palette().color(QPalette::Text), Theme::dark().fgColor.default_.toQColor());

    // A light theme set further inside does not turn the scheme set outside it.
    HUI::withTheme(inner, Theme::light());
    EXPECT_EQ(probe->theme().name, "light");
    EXPECT_EQ(probe->colorScheme(), ColorScheme::dark);

    // Switching the outer theme to a light one turns the scheme and the palette.
    const int before = probe->changes;
    HUI::withTheme(&root, Theme::lightTavrin());
    EXPECT_EQ(probe->colorScheme(), ColorScheme::light);
    EXPECT_EQ(probe->changes, before + 1);
    EXPECT_EQ(
        label->palette().color(QPalette::Window), Theme::lightTavrin().bgColor.default_.toQColor());

    // The dark-named "dark-light" is a dark theme.
    HUI::withTheme(&root, *Theme::named("dark-light"));
    EXPECT_EQ(HUI::colorSchemeFor(label), ColorScheme::dark);

    // Without a scheme scope the desktop's default applies.
    QWidget plain;
    HUI::withTheme(&plain, Theme::dark());
    EXPECT_EQ(HUI::colorSchemeFor(&plain), ColorScheme::light);
    HUI::setDefaultColorScheme(ColorScheme::dark);
    EXPECT_EQ(HUI::colorSchemeFor(&plain), ColorScheme::dark);
    EXPECT_EQ(HUI::defaultTextColor(&plain).toQColor().rgb() & 0xFFFFFF, 0xFFFFFFu);
    HUI::setDefaultColorScheme(ColorScheme::light);
}

TEST(ThemeScope, ASchemeSetOutrightWinsOverTheTheme)
{
    QWidget root;
    auto *sample = new QWidget(&root);
    auto *label = new QLabel(sample);
    auto *probe = new Probe(sample);
    HUI::withTheme(&root, Theme::dark());
    HUI::withThemeColorScheme(&root);

    // A light scheme inside a dark theme's scope: the text colours of light, the theme's fills.
    const int before = probe->changes;
    HUI::withColorScheme(sample, ColorScheme::light);
    EXPECT_EQ(probe->colorScheme(), ColorScheme::light);
    EXPECT_EQ(probe->theme().name, "dark");
    EXPECT_EQ(probe->changes, before + 1);
    EXPECT_EQ(label->palette().color(QPalette::WindowText).rgb() & 0xFFFFFF, 0u);
    EXPECT_EQ(label->palette().color(QPalette::Window), Theme::dark().bgColor.default_.toQColor());
    EXPECT_EQ(HUI::colorSchemeFor(&root), ColorScheme::dark);

    // On the same widget it wins over following the theme, and removing it hands back.
    HUI::withThemeColorScheme(sample);
    EXPECT_EQ(probe->colorScheme(), ColorScheme::light);
    HUI::withColorScheme(sample, std::nullopt);
    EXPECT_EQ(probe->colorScheme(), ColorScheme::dark);
    HUI::withThemeColorScheme(sample, false);
    EXPECT_EQ(probe->colorScheme(), ColorScheme::dark);

    // Without any theme or follow setting it still applies, and clears to the desktop default.
    QWidget plain;
    HUI::withColorScheme(&plain, ColorScheme::dark);
    EXPECT_EQ(HUI::colorSchemeFor(&plain), ColorScheme::dark);
    HUI::withColorScheme(&plain, std::nullopt);
    EXPECT_EQ(HUI::colorSchemeFor(&plain), ColorScheme::light);
    EXPECT_EQ(plain.palette(), QPalette());
}
