/*
 * Exercises segmented controls and form controls through real widgets, checking metrics, geometry,
 * painted colours, focus and bound values against the theme. Apart from the pure metrics checks, a
 * test builds its widgets, shows them and lets layout run before it reads a position, since sizes
 * and visibility are settled only then. Input arrives as QTest clicks and keys or a hover, and the
 * result is read back from the Binding that the test shares with the control. Several tests then
 * change the same widgets in place, so a later check also covers the move from the earlier state.
 */
#include "ComponentTestSupport.h"

#include "HaldenKit/Components/Checkbox.h"
#include "HaldenKit/Components/FieldLabel.h"
#include "HaldenKit/Components/FormControl.h"
#include "HaldenKit/Components/Heading.h"
#include "HaldenKit/Components/InstantTooltip.h"
#include "HaldenKit/Components/SegmentedControl.h"
#include "HaldenKit/Components/Text.h"
#include "HaldenKit/Components/TextInput.h"
#include "HaldenKit/Components/ValidationMessage.h"

#include <QAccessible>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <gtest/gtest.h>

using namespace HUI;

TEST(SegmentedControl, MetricsOfIconOnlyAndTextSegments)
{
    const Theme &t = Theme::default_();
    // Height depends on the size alone, while padding depends on the state: a selected text
    // segment has 8 above and below where an unselected one has 4, yet both belong to a control 32
    // high.
    const struct
    {
        const char *name;
        SegmentedControlSize size;
        bool selected, iconOnly;
        QMarginsF padding;
        double height;
    } cases[] = {
        {"icon only medium", SegmentedControlSize::medium, false, true, {4, 4, 4, 4}, 32},
        {"icon only small", SegmentedControlSize::small, true, true, {4, 4, 4, 4}, 28},
        {"selected text", SegmentedControlSize::medium, true, false, {12, 8, 12, 8}, 32},
        {"unselected text", SegmentedControlSize::medium, false, false, {12, 4, 12, 4}, 32},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const SegmentMetrics m = segmentMetrics(t, c.size, c.selected, c.iconOnly);
        EXPECT_EQ(m.padding, c.padding);
        EXPECT_EQ(segmentedControlHeight(t, c.size), c.height);
    }
    // One segment is altered step by step, so its hint must be worked out anew after a setter: 44
    // by 32 at first, 38 by 28 once small.
    Segment icon(QString(), 0);
    icon.leadingVisual(QStringLiteral("pencil"));
    EXPECT_TRUE(icon.isIconOnly());
    EXPECT_EQ(icon.sizeHint(), QSize(44, 32));
    icon.setSegmentedControlSize(SegmentedControlSize::small);
    EXPECT_EQ(icon.sizeHint(), QSize(38, 28));
    icon.count(3);
    EXPECT_FALSE(icon.isIconOnly()) << "a count makes it a text segment";
    // The two calls probe a small and a large second argument: 0 gives 6, and 100 gives the
    // theme's small border radius.
    EXPECT_EQ(segmentedControlSegmentRadius(t, 0), 6);
    EXPECT_EQ(segmentedControlSegmentRadius(t, 100), t.size().borderRadius.small);
}

TEST(SegmentedControl, BuilderMarksTheChoiceWritesTapsAndMovesWithArrows)
{
    const Theme &t = Theme::default_();
    Binding<QString> mode(QStringLiteral("light"));
    // Declared before the host, as is the binding, so both outlive the widgets and the observer
    // that refer to them.
    int writes = 0;
    auto *system = new Segment(QStringLiteral("System"), QStringLiteral("system"));
    auto *light = new Segment(QStringLiteral("Light"), QStringLiteral("light"));
    auto *dark = new Segment(QStringLiteral("Dark"), QStringLiteral("dark"));
    QWidget host;
    auto *layout = new QVBoxLayout(&host);
    auto *field = new QLineEdit;
    auto *control = new SegmentedControlBuilder<QString>(mode, {system, light, dark});
    layout->addWidget(field);
    layout->addWidget(control, 0, Qt::AlignLeft);
    mode.observe(&host, [&] { ++writes; });
    host.show();
    // Qt gives keyboard focus only within the active window, so activation has to come before
    // setFocus() and the later hasFocus() checks.
    QApplication::setActiveWindow(&host);
    field->setFocus();
    QCoreApplication::processEvents();

    EXPECT_TRUE(light->isSelected());
    EXPECT_FALSE(system->isSelected());
    EXPECT_EQ(control->height(), 32);
    // QRect::right() is the last pixel inside the rectangle, hence the extra 1: with right() at 59
    // and the next segment at 61, 61 - 59 - 1 leaves a gap of 1.
    EXPECT_EQ(light->x() - system->geometry().right() - 1, 1) << "1 px between segments";
    EXPECT_EQ(system->width(), system->sizeHint().width()) << "hugs its segments";
    // The first probe lies 3 px from both edges, close to the segment's corner, and gets a
    // tolerance of 40. The second lies halfway down the 32 px height and must match within 6.
    QImage image = control->grab().toImage();
    EXPECT_LE(colourDistance(image.pixelColor(light->x() + 3, 3), t.bgColor.muted.toQColor()), 40)
        << "selected fill";
    EXPECT_LE(colourDistance(image.pixelColor(system->x() + 3, 16), t.bgColor.inset.toQColor()), 6);

    // A text segment has 12 px of padding at its sides, so a click 2 px from the corner misses the
    // label. The click after it gives no position and lands in the centre; both write, which makes
    // two writes.
    QTest::mouseClick(dark, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(mode.get(), QStringLiteral("dark")) << "a tap on the padding counts";
    EXPECT_TRUE(dark->isSelected());
    QTest::mouseClick(dark, Qt::LeftButton);
    EXPECT_EQ(writes, 2) << "the chosen value is written again";

    // Dark is the last of the three segments, so reaching it with one Tab shows that the stop
    // follows the selection and not the order. Left then moves selection and focus together.
    QTest::keyClick(field, Qt::Key_Tab);
    ASSERT_TRUE(dark->hasFocus()) << "the chosen segment is the Tab stop";
    QTest::keyClick(dark, Qt::Key_Left);
    EXPECT_EQ(mode.get(), QStringLiteral("light"));
    EXPECT_TRUE(light->hasFocus());
}

TEST(SegmentedControl, HelpTextShowsAtOnceBelowAndContentFormNeverSelects)
{
    QWidget window;
    window.resize(300, 200);
    auto *pen = new Segment(QString(), 0);
    pen->leadingVisual(QStringLiteral("pencil")).help(QStringLiteral("Pen"));
    auto *silent = new Segment(QString(), 1);
    silent->leadingVisual(QStringLiteral("pencil")).help(QString());
    Binding<int> tool(0);
    auto *control = new SegmentedControlBuilder<int>(tool, {pen, silent});
    // The control gets its parent before the window is shown, so it becomes visible along with the
    // window and can be hovered.
    control->setParent(&window);
    control->move(40, 40);
    window.show();
    QCoreApplication::processEvents();
    hover(pen, true);
    ASSERT_NE(pen->tooltip(), nullptr);
    InstantTooltip *tip = pen->tooltip();
    EXPECT_TRUE(tip->isVisible());
    // The tooltip is a child of the window, not of the segment, so its geometry is in window
    // coordinates. The segment's rectangle is mapped to the window below for that reason.
    EXPECT_EQ(tip->parentWidget(), &window);
    EXPECT_TRUE(tip->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(tip->fade()->duration(), 100);
    EXPECT_EQ(tip->fade()->easingCurve().type(), QEasingCurve::InQuad);
    // Setting the animation's time to its full 100 ms jumps to the end of the fade without
    // waiting. The same step after the hover ends must leave the tooltip hidden.
    tip->fade()->setCurrentTime(100);
    EXPECT_DOUBLE_EQ(tip->opacity(), 1);
    const QRect segment(pen->mapTo(&window, QPoint()), pen->size());
    EXPECT_NEAR(tip->geometry().center().x(), segment.center().x(), 1);
    hover(pen, false);
    tip->fade()->setCurrentTime(100);
    EXPECT_FALSE(tip->isVisible());
    hover(silent, true);
    EXPECT_EQ(silent->tooltip(), nullptr) << "an empty help text shows nothing";

    Binding<int> unused(5);
    auto *a = new Segment(QStringLiteral("A"), 0);
    // Built from segments alone, with no Binding to write to, so a click must leave the segment
    // unselected.
    SegmentedControl content({a, new Segment(QStringLiteral("B"), 1)});
    content.size(SegmentedControlSize::small);
    showLaidOut(&content);
    EXPECT_EQ(content.height(), 28);
    QTest::mouseClick(a, Qt::LeftButton);
    EXPECT_FALSE(a->isSelected());
}

TEST(FormControl, ArrangementsMarkerCaptionAndMessage)
{
    const Theme &t = Theme::default_();
    auto *input = new TextInput(QString(), Binding<QString>());
    FormControl form(input, QStringLiteral("Name"));
    form.required()
        .caption(QStringLiteral("Shown to others"))
        .validationMessage(QStringLiteral("Taken"), FormValidationStatus::success);
    // The height comes from the form's own hint, so the rows are neither stretched nor squeezed
    // and the 8 px gap below the label can be checked exactly.
    showLaidOut(&form, QSize(300, form.sizeHint().height()));
    FieldLabel *label = form.labelRow();
    EXPECT_TRUE(label->marker()->isVisible());
    EXPECT_EQ(label->marker()->text(), QStringLiteral("*"));
    EXPECT_EQ(label->marker()->resolvedColor(), t.fgColor.danger);
    const auto *labelText = qobject_cast<Text *>(label->label());
    EXPECT_EQ(labelText->resolvedFont().weight(), QFont::DemiBold);
    EXPECT_EQ(labelText->resolvedFont().pixelSize(), 14);
    EXPECT_EQ(label->marker()->x() - labelText->geometry().right() - 1, 4);
    EXPECT_EQ(input->y() - label->geometry().bottom() - 1, 8);
    ASSERT_NE(form.validationView(), nullptr);
    EXPECT_LT(form.validationView()->y(), form.captionView()->y()) << "message above caption";
    EXPECT_EQ(form.validationView()->message()->resolvedColor(), t.fgColor.success);
    // Label and caption must reach the inner editor as accessible name and description, not just
    // the TextInput around it.
    EXPECT_EQ(input->editor()->accessibleName(), QStringLiteral("Name"));
    EXPECT_EQ(input->editor()->accessibleDescription(), QStringLiteral("Shown to others"));

    // Rearranges the live form. The label row fetched earlier is used again below, so it has to
    // survive the change, whereas the message view must be gone.
    form.layout(FormControlLayout::horizontal);
    showLaidOut(&form, QSize(400, form.sizeHint().height()));
    EXPECT_EQ(form.validationView(), nullptr) << "the row shows no message";
    EXPECT_EQ(input->x(), 0);
    EXPECT_GE(label->mapTo(&form, QPoint()).x() - input->geometry().right() - 1, 12);

    // With the label hidden, both its height and the 8 px gap have to vanish, which puts the input
    // at 0.
    form.layout(FormControlLayout::vertical).visuallyHidden().requiredIndicator(false);
    showLaidOut(&form);
    EXPECT_FALSE(label->isVisible());
    EXPECT_EQ(input->y(), 0) << "a hidden label takes no space";
}

TEST(FormControl, DisabledAncestorMutesLabelAndCaptionAndHeadingKeepsItsSize)
{
    const Theme &t = Theme::default_();
    QWidget host;
    auto *layout = new QVBoxLayout(&host);
    Binding<bool> value(false);
    auto *box = new Checkbox(value);
    auto *heading = new Heading(QStringLiteral("Sounds"));
    heading->variant(HeadingVariant::small);
    // Read before the form takes the heading, so the later comparison shows whether wrapping or
    // disabling altered its size.
    const int headingSize = heading->resolvedFont().pixelSize();
    auto *form = new FormControl(box, heading);
    form->required().caption(QStringLiteral("Caption"));
    layout->addWidget(form);
    // Only the host is disabled; Qt passes that state down to its children. Heading and caption
    // then take different colours, and the marker keeps its danger colour.
    host.setEnabled(false);
    showLaidOut(&host);
    EXPECT_EQ(heading->resolvedFont().pixelSize(), headingSize);
    EXPECT_EQ(heading->resolvedColor(), t.fgColor.muted);
    EXPECT_EQ(form->captionView()->resolvedColor(), t.fgColor.disabled);
    EXPECT_EQ(form->labelRow()->marker()->resolvedColor(), t.fgColor.danger);
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_FALSE(value.get());
}

TEST(FormControl, ControlsThatAskForRoomSpanTheColumnUpToTheirCapOthersKeepTheirWidth)
{
    Binding<QString> mode(QStringLiteral("light"));
    auto *segments = new SegmentedControlBuilder<QString>(mode,
        {new Segment(QStringLiteral("System"), QStringLiteral("system")),
            new Segment(QStringLiteral("Light"), QStringLiteral("light")),
            new Segment(QStringLiteral("Dark"), QStringLiteral("dark"))});
    segments->fullWidth(true);
    segments->setMaximumWidth(400);
    auto *box = new Checkbox(Binding<bool>(false));
    QWidget host;
    auto *layout = new QVBoxLayout(&host);
    // Without margins the column is exactly as wide as the host, so the expected widths follow
    // directly: the smaller of 600 and 400 gives 400, the smaller of 300 and 400 gives 300.
    layout->setContentsMargins(0, 0, 0, 0);
    auto *wide = new FormControl(segments, QStringLiteral("Appearance Mode"));
    auto *narrow = new FormControl(box, QStringLiteral("Ask first"));
    layout->addWidget(wide);
    layout->addWidget(narrow);
    showLaidOut(&host, QSize(600, 200));
    EXPECT_EQ(segments->width(), 400) << "up to its maximum width";
    EXPECT_EQ(box->width(), box->sizeHint().width()) << "a fixed control keeps its size";
    EXPECT_EQ(box->x(), 0);
    host.resize(300, 200);
    QCoreApplication::processEvents();
    EXPECT_EQ(segments->width(), 300) << "the column's width when narrower";
}
