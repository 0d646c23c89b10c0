/*
 * Builds dividers, links and link buttons, drives them with hover, clicks and disabling, and
 * compares their colours, underlines, fonts and geometry with theme tokens or fixed sizes. Cases
 * that measure or click positions first go through showLaidOut, because child geometry means
 * nothing before a layout pass. The address case is different: it replaces the desktop's URL
 * handlers, which are shared by the whole process, and must give them back before it ends.
 * Table-driven cases mostly stream the row's name or input into the expectation, so a failure
 * tells which row broke.
 */
#include "ComponentTestSupport.h"
#include "UrlCatcher.h"

#include "HaldenKit/Components/Divider.h"
#include "HaldenKit/Components/Icon.h"
#include "HaldenKit/Components/Link.h"
#include "HaldenKit/Components/LinkButton.h"
#include "HaldenKit/Components/OpenLink.h"
#include "HaldenKit/Components/Text.h"
#include "HaldenKit/Theme/ThemeEnvironment.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace HUI;

namespace {

// Expected tokens come from the default theme, so a test that uses this must leave its widgets on
// that theme, as withTheme would make the two sides differ.
const Theme &light()
{
    return Theme::default_();
}

} // namespace

TEST(Divider, FillsItsLayoutAlongTheAxisAndIsThinAcross)
{
    QWidget column;
    auto *vbox = new QVBoxLayout(&column);
    vbox->setContentsMargins(0, 0, 0, 0);
    auto *across = new Divider;
    vbox->addWidget(across);
    // The stretch takes the spare height, so of the 100 px column the divider gets only its own 1
    // px, while the zero margins leave it the full 300 px across.
    vbox->addStretch();
    EXPECT_EQ(across->orientation(), Divider::Orientation::horizontal);
    showLaidOut(&column, {300, 100});
    EXPECT_EQ(across->size(), QSize(300, 1));

    QWidget row;
    auto *hbox = new QHBoxLayout(&row);
    hbox->setContentsMargins(0, 0, 0, 0);
    auto *upright = new Divider(Divider::Orientation::vertical);
    hbox->addWidget(upright);
    hbox->addStretch();
    showLaidOut(&row, {200, 40});
    EXPECT_EQ(upright->size(), QSize(1, 40));
}

TEST(Divider, DrawsTheBorderColourOfTheThemeInEffect)
{
    for (const Theme *theme : {&Theme::light(), &Theme::dark()}) {
        QWidget host;
        // The theme is set on the host only; the divider has to find it through its parent.
        withTheme(&host, *theme);
        auto *divider = new Divider(Divider::Orientation::horizontal, &host);
        divider->resize(50, 1);
        QImage image(50, 1, QImage::Format_ARGB32_Premultiplied);
        // White underneath matches the expected value, which is the token laid over white, so a
        // translucent border colour compares correctly too.
        image.fill(Qt::white);
        divider->render(&image);
        EXPECT_LE(
            colourDistance(image.pixelColor(25, 0), overWhite(theme->borderColor.default_)), 2)
            << theme->name.toStdString();
    }
}

TEST(Link, ColourAndUnderlineFollowMutedInlineAndHover)
{
    const FgColorTokens &fg = light().fgColor;
    struct Case
    {
        const char *name;
        bool muted, isInline, hovered;
        Color text, visual;
        bool underline;
    };
    // Text and visual have separate columns because hover turns a muted link's text accent but
    // leaves its trailing visual muted. Muted also beats inline: the last row is inline and
    // hovered, yet has no underline.
    const Case cases[] = {
        {"plain at rest", false, false, false, fg.accent, fg.accent, false},
        {"plain hovered", false, false, true, fg.accent, fg.accent, true},
        {"inline at rest", false, true, false, fg.accent, fg.accent, true},
        {"muted at rest", true, false, false, fg.muted, fg.muted, false},
        {"muted hovered", true, false, true, fg.accent, fg.muted, false},
        {"muted inline hovered", true, true, true, fg.accent, fg.muted, false},
    };
    for (const Case &c : cases) {
        Link link(QStringLiteral("More"), [] {});
        auto *visual = new Icon(Icon::chevronDown());
        link.muted(c.muted).inline_(c.isInline).trailingVisual(visual);
        hover(&link, c.hovered);
        EXPECT_EQ(link.labelText()->resolvedColor(), c.text) << c.name;
        EXPECT_EQ(link.labelText()->resolvedUnderline(), c.underline) << c.name;
        EXPECT_EQ(visual->resolvedColor(), c.visual) << c.name;
    }
}

TEST(Link, FalseRestoresThePlainFormAndASecondVisualReplacesTheFirst)
{
    Link link(QStringLiteral("More"), [] {});
    link.muted().inline_().muted(false).inline_(false);
    EXPECT_EQ(link.labelText()->resolvedColor(), light().fgColor.accent);
    EXPECT_FALSE(link.labelText()->resolvedUnderline());

    // A QPointer turns null when its object is destroyed. No event loop runs between the
    // replacement and the check, so the link must delete the old visual at once, and a caller must
    // not keep using a visual it has replaced.
    QPointer<QWidget> first = new Icon(Icon::star());
    link.trailingVisual(first).trailingVisual(new Icon(Icon::heart()));
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(qobject_cast<Icon *>(link.trailing())->symbolName(), Icon::heart());
}

// The gap between visual and text belongs to a Link but not to a LinkButton.
TEST(Link, GapTakesTheClickOnALinkButNotOnALinkButton)
{
    int linkRuns = 0;
    int buttonRuns = 0;
    QWidget host;
    auto *layout = new QVBoxLayout(&host);
    auto *link = new Link(QStringLiteral("Open"), [&] { ++linkRuns; });
    link->leadingVisual(new Icon(Icon::link()));
    auto *button = new LinkButton(QStringLiteral("Open"), [&] { ++buttonRuns; });
    button->leadingVisual(new Icon(Icon::link()));
    layout->addWidget(link);
    layout->addWidget(button);
    showLaidOut(&host);

    // Both rectangles are in the coordinates of the widget that holds them. QRect::right() is the
    // last column inside, hence the + 1: a visual ending at 15 and text starting at 20 leave
    // columns 16 to 19, and (15 + 20) / 2 + 1 gives 18.
    const auto gapCentre = [](QWidget *visual, QWidget *text) {
        return QPoint((visual->geometry().right() + text->geometry().left()) / 2 + 1,
            text->geometry().center().y());
    };
    const QPoint linkGap = gapCentre(link->leading(), link->labelText());
    // Proves that the point lies on the link itself and not on its visual or text; otherwise the
    // click below would say nothing about the gap.
    ASSERT_EQ(link->childAt(linkGap), nullptr);
    QTest::mouseClick(link, Qt::LeftButton, {}, linkGap);
    EXPECT_EQ(linkRuns, 1);

    const QPoint buttonGap = gapCentre(button->findChild<Icon *>(), button->labelText());
    // The gap point is in the button's coordinates, so it is mapped before the host is clicked
    // there.
    QTest::mouseClick(&host, Qt::LeftButton, {}, button->mapTo(&host, buttonGap));
    EXPECT_EQ(buttonRuns, 0);
    QTest::mouseClick(button, Qt::LeftButton, {}, button->labelText()->geometry().center());
    EXPECT_EQ(buttonRuns, 1) << "the text itself takes the click";
}

TEST(LinkButton, SizesGiveFontAndGap)
{
    struct Case
    {
        ButtonSize size;
        int font, gap;
    };
    // Medium and large share a gap of 8 and differ only in font, so the font column alone tells
    // those two rows apart.
    for (const Case &c : {Case {ButtonSize::small, 12, 4}, Case {ButtonSize::medium, 14, 8},
             Case {ButtonSize::large, 16, 8}}) {
        LinkButton button(QStringLiteral("Details"), [] {});
        button.size(c.size).leadingVisual(new Icon(Icon::info()));
        showLaidOut(&button);
        EXPECT_EQ(button.labelText()->resolvedFont().pixelSize(), c.font);
        // Since right() is the last column inside the icon, one more is taken off: an icon ending
        // at 15 and text starting at 20 give 20 - 15 - 1 = 4.
        EXPECT_EQ(button.labelText()->geometry().left()
                - button.findChild<Icon *>()->geometry().right() - 1,
            c.gap);
    }
}

TEST(LinkButton, DisabledByAnAncestorIsGreyNeverUnderlinedAndInert)
{
    int runs = 0;
    QWidget container;
    auto *layout = new QVBoxLayout(&container);
    auto *button = new LinkButton(QStringLiteral("Remove"), [&] { ++runs; });
    button->underline(LinkButtonUnderline::always);
    layout->addWidget(button);
    showLaidOut(&container);
    // The starting state is checked first, so that the grey colour and missing underline further
    // down are known to come from disabling.
    EXPECT_EQ(button->labelText()->resolvedColor(), light().fgColor.link);
    EXPECT_TRUE(button->labelText()->resolvedUnderline());

    // Only the container is disabled; Qt passes that on to its children. Hovering afterwards adds
    // a second reason to underline, beside the always policy, and neither may win over the
    // disabled state.
    container.setEnabled(false);
    hover(button, true);
    EXPECT_EQ(button->labelText()->resolvedColor(), light().fgColor.disabled);
    EXPECT_FALSE(button->labelText()->resolvedUnderline());
    QTest::mouseClick(button, Qt::LeftButton, {}, button->labelText()->geometry().center());
    EXPECT_EQ(runs, 0);
}

TEST(LinkButton, UnderlinePolicyAndAFixedColourOnHover)
{
    struct Case
    {
        const char *name;
        LinkButtonUnderline policy;
        bool atRest, hovered;
    };
    const Case cases[] = {
        {"always", LinkButtonUnderline::always, true, true},
        {"on hover", LinkButtonUnderline::onHover, false, true},
        {"none", LinkButtonUnderline::none, false, false},
    };
    // A new button per row keeps the hover of one row out of the next row's resting state.
    for (const Case &c : cases) {
        LinkButton button(QStringLiteral("Details"), [] {});
        button.underline(c.policy);
        EXPECT_EQ(button.labelText()->resolvedUnderline(), c.atRest) << c.name;
        hover(&button, true);
        EXPECT_EQ(button.labelText()->resolvedUnderline(), c.hovered) << c.name;
        // Hover may change the underline but not the colour, whatever the policy.
        EXPECT_EQ(button.labelText()->resolvedColor(), light().fgColor.link) << c.name;
        EXPECT_EQ(button.cursor().shape(), Qt::ArrowCursor) << c.name;
    }
}

// The container's text style reaches text the component makes and plain Qt widgets; a caller's
// own HUI::Text settings stay.
TEST(TextRule, ContainerDefaultsFillOnlyWhatTheTextLeavesUnset)
{
    const Color red = Color::rgba(1, 0, 0);
    Link link(QStringLiteral("More"), [] {});
    auto *own = new Text(QStringLiteral("own"));
    // Colour and underline are set here but the font is not, so one widget shows both sides of the
    // rule.
    own->foregroundColor(red).underline(false);
    link.leadingVisual(own);
    auto *plain = new QLabel(QStringLiteral("plain"));
    link.trailingVisual(plain);
    // A hovered link underlines its text, so the explicit false on own now has something to
    // resist.
    hover(&link, true);
    EXPECT_EQ(own->resolvedColor(), red);
    EXPECT_FALSE(own->resolvedUnderline());
    EXPECT_EQ(own->resolvedFont().pixelSize(), 14) << "unset font comes from the link";
    // A plain QLabel knows nothing of the library's text style, so the link's colour and font have
    // to arrive through its palette and font.
    EXPECT_EQ(plain->palette().color(QPalette::WindowText), light().fgColor.accent.toQColor());
    EXPECT_EQ(plain->font().pixelSize(), 14);

    Text caps(QStringLiteral("Recent"));
    // An empty optional means the container has no say, which is not the same as false. Only the
    // last value is set here, and the text's own uppercase(false) then beats the inherited true.
    caps.setInherited({std::nullopt, std::nullopt, std::nullopt, std::nullopt, true});
    EXPECT_EQ(caps.shownText(), QStringLiteral("RECENT"));
    caps.uppercase(false);
    EXPECT_EQ(caps.shownText(), QStringLiteral("Recent"));
}

TEST(OpenLink, PassesOnlyWebAndMailAddressesToTheDesktop)
{
    UrlCatcher catcher;
    const QStringList schemes {QStringLiteral("http"), QStringLiteral("https"),
        QStringLiteral("mailto"), QStringLiteral("file"), QStringLiteral("javascript"),
        QStringLiteral("ftp"), QStringLiteral("tavrin"), QStringLiteral("smb")};
    // Refused schemes get the catcher as well, so an address let through by mistake is counted
    // here and does not start a program on the machine running the test.
    for (const QString &scheme : schemes) {
        QDesktopServices::setUrlHandler(scheme, &catcher, "open");
    }
    struct Case
    {
        const char *url;
        bool opens;
    };
    // An allowed scheme is not enough: "http:no-host" is refused for want of a host, while mailto
    // opens without one. QUrl lowercases the scheme, so "HTTP" passes as http.
    const Case cases[] = {
        {"https://example.org/help", true},
        {"HTTP://example.org", true},
        {"mailto:help@example.org", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.org/file", false},
        {"tavrin://settings", false},
        {"smb://server/share", false},
        {"http:no-host", false},
        {"", false},
    };
    LibraryLogCapture log;
    for (const Case &c : cases) {
        // Cleared per row, so the count afterwards is 0 or 1 for this address alone.
        catcher.opened.clear();
        const QUrl url(QString::fromLatin1(c.url));
        EXPECT_EQ(openLink(url), c.opens) << c.url;
        EXPECT_EQ(catcher.opened.size(), c.opens ? 1 : 0) << c.url;
    }
    // The handler table outlives this test but the catcher does not, so the schemes are released
    // here.
    for (const QString &scheme : schemes) {
        QDesktopServices::unsetUrlHandler(scheme);
    }
    // One line per refusal: ten rows less the three that open leaves seven, the empty address
    // included.
    EXPECT_EQ(log.lines.size(), 7);
    EXPECT_FALSE(log.lines.join(' ').contains(QStringLiteral("passwd")))
        << "refusals name the scheme, not the address";
}
