/*
 * Renders the overlays gallery page once per theme and runs a series of checks on that one picture
 * and its live widgets. SetUp finds the theme and renders the page; the single parameterized test
 * then calls the check methods in turn through member pointers. Most checks compare pixels near
 * named probes with theme tokens laid over the default background, while the dialog and popover
 * checks also ask the widgets for their geometry. The checks only read the shared rendering, so
 * none depends on an earlier one.
 */
#include "GalleryTestSupport.h"

#include "HaldenKit/Components/Dialog.h"
#include "HaldenKit/Components/Popover.h"

#include <QScrollArea>
#include <QScrollBar>

namespace {

using namespace gallery_support;

class OverlaysGallery : public ::testing::TestWithParam<QString>
{
protected:
    void SetUp() override
    {
        theme = Theme::find(GetParam());
        ASSERT_NE(theme, nullptr);
        rendered = renderPage(QStringLiteral("overlays"), *theme);
        ASSERT_NE(rendered.page, nullptr);
    }

    QColor ground(const Color &token) const { return over(token, theme->bgColor.default_); }
    QColor pixel(const QString &probe, QPoint offset) const { return page().at(probe, offset); }
    // A failure here is reported at this helper's line for all callers, so the message carries the
    // description, probe and theme that tell them apart. It is not fatal, and the calling check
    // goes on.
    void expectNear(
        const QString &probe, QPoint offset, QColor expected, int tolerance, const char *what) const
    {
        EXPECT_LE(distance(pixel(probe, offset), expected), tolerance)
            << what << " (" << probe.toStdString() << " in " << theme->name.toStdString() << ")";
    }

    // Null until SetUp has run; ground() and expectNear() dereference it without a test.
    const Theme *theme = nullptr;
    RenderedPage rendered;
    const RenderedPage &page() const { return rendered; }

public:
    // These must be public: the test body lives in a class derived from this fixture, and C++ does
    // not let it form &OverlaysGallery::name for a protected member.
    void rowsShowHoverActiveSelectionDotAndCheck();
    void openMenuAndSelectDrawTriggerPanelAndBackdrop();
    void dialogTitlesStandApartAndTheConfirmationFitsUnscrolled();
    void popoversKeepTheirShadowAndCaretInside();
    void filteredListsShowRowsEmptyAndLoading();
    void selectPanelsFillAndModalBackdropIsBlack();
    void tooltipDrawsItsTokens();
};

void OverlaysGallery::rowsShowHoverActiveSelectionDotAndCheck()
{
    // The active row compounds the pressable layer and its own neutral layer.
    const QColor once = ground(theme->bgColor.neutral.muted);
    // The first result becomes the ground for the second layer. With a token of 20% opacity, two
    // layers cover 1 - 0.8 x 0.8 = 36%, which a single layer would not match.
    const QColor twice = over(theme->bgColor.neutral.muted, Color::fromQColor(once));
    expectNear(QStringLiteral("row.active"), {6, 14}, twice, 6, "compounded active fill");
    expectNear(
        QStringLiteral("row.rest"), {6, 14}, ground(theme->bgColor.default_), 2, "row at rest");

    const QRect single = page().probeRect(QStringLiteral("row.single"));
    ASSERT_FALSE(single.isEmpty());
    // Only the leftmost 40 pixels are searched, so accent colour further along the row cannot pass
    // for the dot.
    EXPECT_TRUE(anyPixelNear(page().image, QRect(single.left(), single.top(), 40, single.height()),
        ground(theme->bgColor.accent.emphasis), 16))
        << "the single-selection dot";
    const QRect multiple = page().probeRect(QStringLiteral("row.multiple"));
    EXPECT_TRUE(
        anyPixelNear(page().image, QRect(multiple.left(), multiple.top(), 40, multiple.height()),
            ground(theme->bgColor.accent.emphasis), 8))
        << "the checked box";
}

void OverlaysGallery::openMenuAndSelectDrawTriggerPanelAndBackdrop()
{
    // The menu dims its stage with the overlay backdrop; the select's menu does not dim.
    const QColor dim = over(Color::fromQColor(QColor(theme->components.overlay.backdrop.bgColor)),
        theme->bgColor.default_);
    const QRect menuStage = page().probeRect(QStringLiteral("menu.stage"));
    // Offsets count from the probe's top left corner, so a stage of 400 by 300 is read at 390,
    // 290, near its bottom right corner.
    expectNear(QStringLiteral("menu.stage"), {menuStage.width() - 10, menuStage.height() - 10}, dim,
        6, "menu backdrop");
    const QRect trigger = page().probeRect(QStringLiteral("select.trigger"));
    ASSERT_GT(trigger.width(), 40) << "the open select's trigger keeps its place";
    // The expected fill is the undimmed inset colour, so this also fails if the select's menu
    // darkens the page behind it.
    expectNear(QStringLiteral("select.trigger"), {trigger.width() / 2, trigger.height() / 2 - 8},
        ground(theme->bgColor.inset), 4, "trigger fill");
    EXPECT_TRUE(
        anyPixelNear(page().image, QRect(trigger.left() + trigger.width() / 2, trigger.top(), 1, 3),
            ground(theme->borderColor.default_), 12))
        << "trigger border";
}

void OverlaysGallery::dialogTitlesStandApartAndTheConfirmationFitsUnscrolled()
{
    const QRect title = page().probeRect(QStringLiteral("dialog.title"));
    const QRect subtitle = page().probeRect(QStringLiteral("dialog.subtitle"));
    ASSERT_FALSE(title.isEmpty());
    ASSERT_FALSE(subtitle.isEmpty());
    EXPECT_GE(
        title.height(), page().page->probe(QStringLiteral("dialog.title"))->sizeHint().height())
        << "the title keeps its line";
    // bottom() is the title's last row, so labels that touch still pass: a title on rows 10 to 29
    // allows a subtitle from row 30, but not from row 29.
    EXPECT_LT(title.bottom(), subtitle.top()) << "the subtitle sits under the title";

    auto *confirmStage = page().page->probe(QStringLiteral("confirm.stage"));
    auto *dialog = confirmStage->findChild<HUI::Dialog *>();
    ASSERT_NE(dialog, nullptr);
    // isVisibleTo() asks whether the bar would show if the dialog were shown, so the answer does
    // not depend on the window being on screen.
    EXPECT_FALSE(dialog->bodyScroller()->verticalScrollBar()->isVisibleTo(dialog))
        << "the gated confirmation fits its frame";
}

void OverlaysGallery::popoversKeepTheirShadowAndCaretInside()
{
    for (const QString &name :
        {QStringLiteral("popover.top"), QStringLiteral("popover.rightTop")}) {
        auto *popover = qobject_cast<HUI::Popover *>(page().page->probe(name));
        ASSERT_NE(popover, nullptr);
        const QRect whole = popover->rect();
        const QMargins room = popover->shadowRoom();
        // toAlignedRect() rounds outwards, so a box that enters the shadow margins by a fraction
        // of a pixel already fails. The caret below is held only to the whole widget and may reach
        // into those margins.
        EXPECT_TRUE(whole.marginsRemoved(room).contains(popover->boxRect().toAlignedRect()))
            << name.toStdString();
        EXPECT_TRUE(whole.contains(popover->caretShape().slot.toAlignedRect()))
            << name.toStdString();
    }
}

void OverlaysGallery::filteredListsShowRowsEmptyAndLoading()
{
    const QRect rows = page().probeRect(QStringLiteral("filtered.rows"));
    ASSERT_FALSE(rows.isEmpty());
    // The filled group's heading strip, then a checked row of the multiple selection.
    EXPECT_TRUE(anyPixelNear(page().image, QRect(rows.left(), rows.top() + 60, 60, 30),
        ground(theme->bgColor.neutral.muted), 4))
        << "filled heading";
    // Starts at the same row as the heading search but goes 120 rows down instead of 30, to take
    // in the rows under the heading.
    EXPECT_TRUE(anyPixelNear(page().image, QRect(rows.left(), rows.top() + 60, 60, 120),
        ground(theme->bgColor.accent.emphasis), 8))
        << "checked row";
    EXPECT_TRUE(anyPixelNear(page().image, page().probeRect(QStringLiteral("filtered.empty")),
        ground(theme->fgColor.muted), 40))
        << "empty-state text";
    EXPECT_TRUE(anyPixelNear(page().image, page().probeRect(QStringLiteral("filtered.loading")),
        ground(theme->fgColor.muted), 40))
        << "loading text";
    // The field's inset fill beside its magnifying glass.
    expectNear(
        QStringLiteral("filtered.rows"), {40, 22}, ground(theme->bgColor.inset), 4, "field fill");
}

void OverlaysGallery::selectPanelsFillAndModalBackdropIsBlack()
{
    const QRect panel = page().probeRect(QStringLiteral("panel.content"));
    ASSERT_FALSE(panel.isEmpty());
    expectNear(QStringLiteral("panel.content"), {panel.width() - 30, 8},
        ground(theme->bgColor.inset), 4, "panel header fill");
    QColor black(Qt::black);
    // The opacities are written out here and not read from a token, so a change to the modal
    // backdrop has to be repeated here. On a white ground, 0.5 gives a mid grey of about 128.
    black.setAlphaF(theme->isDark ? 0.7f : 0.5f);
    expectNear(QStringLiteral("modal.stage"), {4, 4},
        over(Color::fromQColor(black), theme->bgColor.default_), 4, "modal backdrop");
    const QRect menu = page().probeRect(QStringLiteral("selectV2.menu"));
    ASSERT_FALSE(menu.isEmpty());
    EXPECT_EQ(menu.width(), 140) << "the fixed dropdown width";
    EXPECT_TRUE(anyPixelNear(page().image, menu, ground(theme->fgColor.accent), 40))
        << "check mark";
}

void OverlaysGallery::tooltipDrawsItsTokens()
{
    const QRect stage = page().probeRect(QStringLiteral("tooltip.stage"));
    ASSERT_FALSE(stage.isEmpty());
    // The whole stage is searched, so the tooltip's position is left open, but its fill has to
    // match within 3.
    EXPECT_TRUE(anyPixelNear(page().image, stage, ground(theme->components.tooltip.bgColor), 3))
        << "tooltip fill";
}

// One rendering per theme: the page is large.
TEST_P(OverlaysGallery, EveryStateDrawsItsTokens)
{
    // A fatal assertion returns only from the check that holds it, so the loop still runs the
    // remaining ones and a theme can report several failures at once.
    for (auto check : {&OverlaysGallery::rowsShowHoverActiveSelectionDotAndCheck,
             &OverlaysGallery::openMenuAndSelectDrawTriggerPanelAndBackdrop,
             &OverlaysGallery::dialogTitlesStandApartAndTheConfirmationFitsUnscrolled,
             &OverlaysGallery::popoversKeepTheirShadowAndCaretInside,
             &OverlaysGallery::filteredListsShowRowsEmptyAndLoading,
             &OverlaysGallery::selectPanelsFillAndModalBackdropIsBlack,
             &OverlaysGallery::tooltipDrawsItsTokens}) {
        (this->*check)();
    }
}

INSTANTIATE_TEST_SUITE_P(
    AllThemes, OverlaysGallery, ::testing::ValuesIn(themeNames()), themeTestName);

} // namespace
