/*
 * Lays out a CheckboxGroup with real checkbox rows and measures the result: order, gaps in pixels,
 * fonts and theme colours. Each test builds its rows with checkboxRow, hands them to the group and
 * calls showLaidOut before reading positions or visibility, which mean nothing until the widgets
 * are shown and arranged. Where a setter changes the content and a position is read again,
 * showLaidOut runs again first. gapBetween reduces two widgets to one vertical distance.
 */
#include "ComponentTestSupport.h"

#include "HaldenKit/Components/Checkbox.h"
#include "HaldenKit/Components/CheckboxGroup.h"
#include "HaldenKit/Components/FieldLabel.h"
#include "HaldenKit/Components/Icon.h"
#include "HaldenKit/Components/Text.h"
#include "HaldenKit/Components/ValidationMessage.h"

#include <QHBoxLayout>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace HUI;

namespace {

struct Row
{
    QWidget *widget;
    // A child of `widget`, so this pointer is valid only as long as the row lives.
    Checkbox *box;
};

// A plain bool gives the box a state of its own; a Binding kept by the caller shares its state
// with the box, so the caller sees the box's writes. The layout makes box and text children of the
// row, which itself has no parent until it is placed.
Row checkboxRow(const QString &text, Binding<bool> value)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *box = new Checkbox(std::move(value));
    layout->addWidget(box);
    layout->addWidget(new Text(text));
    return {row, box};
}

// Both widgets must be descendants of `in`, as mapTo requires. An upper widget at y 0 with height
// 20 and a lower one at y 32 give 32 - (0 + 20) = 12; an overlap gives a negative number.
int gapBetween(const QWidget *upper, const QWidget *lower, const QWidget *in)
{
    return lower->mapTo(in, QPoint()).y() - (upper->mapTo(in, QPoint()).y() + upper->height());
}

} // namespace

TEST(CheckboxGroup, LabelRowsAndMarkerStand12Apart)
{
    const Theme &t = Theme::default_();
    CheckboxGroup group(QStringLiteral("Notify me"));
    const Row first = checkboxRow(QStringLiteral("Replies"), false);
    const Row second = checkboxRow(QStringLiteral("Mentions"), true);
    group.addRow(first.widget).addRow(second.widget);
    showLaidOut(&group, QSize(300, group.sizeHint().height()));

    FieldLabel *label = group.labelRow();
    const auto *labelText = qobject_cast<Text *>(label->label());
    ASSERT_NE(labelText, nullptr);
    EXPECT_EQ(labelText->resolvedFont().weight(), QFont::DemiBold);
    EXPECT_EQ(labelText->resolvedFont().pixelSize(), 14);
    EXPECT_EQ(labelText->resolvedColor(), t.fgColor.default_);
    EXPECT_FALSE(label->marker()->isVisible());
    EXPECT_EQ(gapBetween(label, first.widget, &group), 12) << "rows 12 below the label";
    EXPECT_EQ(gapBetween(first.widget, second.widget, &group), 12) << "rows 12 apart";
    EXPECT_EQ(first.widget->width(), first.widget->sizeHint().width()) << "rows keep their width";

    group.required();
    showLaidOut(&group, QSize(300, group.sizeHint().height()));
    EXPECT_TRUE(label->marker()->isVisible());
    EXPECT_EQ(label->marker()->text(), QStringLiteral("*"));
    EXPECT_EQ(label->marker()->resolvedColor(), t.fgColor.danger);
    // QRect::right() is the last column inside the rectangle, hence the extra 1: a text at x 0 and
    // 60 wide ends at column 59, so a marker at x 72 gives 72 - 59 - 1 = 12.
    EXPECT_EQ(label->marker()->x() - labelText->geometry().right() - 1, 12);

    // Switching the indicator off hides only the marker; the group stays required, so switching it
    // on again needs no new required() call.
    group.requiredIndicator(false);
    EXPECT_FALSE(label->marker()->isVisible());
    group.requiredIndicator(true).requiredText(QStringLiteral("required"));
    EXPECT_EQ(label->marker()->text(), QStringLiteral("required"));
    EXPECT_EQ(label->marker()->resolvedColor(), t.fgColor.danger);
}

TEST(CheckboxGroup, CaptionBeforeTheRowsAndTheMessageAfterThem)
{
    const Theme &t = Theme::default_();
    CheckboxGroup group(QStringLiteral("Notify me"));
    const Row row = checkboxRow(QStringLiteral("Replies"), false);
    group.addRow(row.widget);
    group.caption(QStringLiteral("Sent to the desktop"))
        .validationMessage(QStringLiteral("Pick one"), CheckboxGroup::ValidationVariant::error);
    showLaidOut(&group, QSize(300, group.sizeHint().height()));

    ASSERT_NE(group.captionView(), nullptr);
    ASSERT_NE(group.validationView(), nullptr);
    const int label = group.labelRow()->y();
    const int caption = group.captionView()->y();
    const int rows = group.rows()->y();
    const int message = group.validationView()->y();
    EXPECT_LT(label, caption);
    EXPECT_LT(caption, rows);
    EXPECT_LT(rows, message);
    EXPECT_EQ(gapBetween(group.captionView(), group.rows(), &group), 12);
    EXPECT_EQ(gapBetween(group.rows(), group.validationView(), &group), 12);
    EXPECT_EQ(group.captionView()->resolvedColor(), t.fgColor.muted);
    EXPECT_EQ(group.captionView()->resolvedFont().pixelSize(), 12);
    EXPECT_EQ(group.validationView()->message()->resolvedColor(), t.fgColor.danger);
    EXPECT_EQ(group.validationView()->icon()->resolvedColor(), t.fgColor.danger);
    // One line each, at natural width: not stretched over the group.
    EXPECT_LT(group.captionView()->width(), 300);

    group.validationMessage(std::nullopt, CheckboxGroup::ValidationVariant::error);
    EXPECT_EQ(group.validationView(), nullptr) << "no text, no message";
    // A null QString still fills the optional, so the caption view stays and keeps its gap. Only
    // std::nullopt, below, removes it.
    group.caption(QString());
    showLaidOut(&group, QSize(300, group.sizeHint().height()));
    ASSERT_NE(group.captionView(), nullptr) << "an empty caption is still a caption";
    EXPECT_EQ(gapBetween(group.captionView(), group.rows(), &group), 12);
    group.caption(std::nullopt);
    EXPECT_EQ(group.captionView(), nullptr);
}

TEST(CheckboxGroup, DisabledAncestorMutesTextsAndDisablesTheRows)
{
    const Theme &t = Theme::default_();
    QWidget host;
    auto *layout = new QVBoxLayout(&host);
    auto *group = new CheckboxGroup(QStringLiteral("Notify me"));
    Binding<bool> value(false);
    const Row row = checkboxRow(QStringLiteral("Replies"), value);
    group->addRow(row.widget);
    group->required()
        .caption(QStringLiteral("Caption"))
        .validationMessage(QStringLiteral("Saved"), CheckboxGroup::ValidationVariant::success);
    layout->addWidget(group);
    host.setEnabled(false);
    showLaidOut(&host);
    // An enabled caption is already muted, so when disabled it has to step down to the disabled
    // colour, while the label steps down to muted. Marker and message keep their signal colours.
    EXPECT_EQ(qobject_cast<Text *>(group->labelRow()->label())->resolvedColor(), t.fgColor.muted);
    EXPECT_EQ(group->captionView()->resolvedColor(), t.fgColor.disabled);
    EXPECT_EQ(group->labelRow()->marker()->resolvedColor(), t.fgColor.danger);
    EXPECT_EQ(group->validationView()->message()->resolvedColor(), t.fgColor.success);
    EXPECT_FALSE(row.box->isEnabled());
    QTest::mouseClick(row.box, Qt::LeftButton);
    EXPECT_FALSE(value.get());

    // Enabling the host reaches the box through Qt's inheritance, so the same click that was
    // ignored before now flips false to true.
    host.setEnabled(true);
    EXPECT_EQ(group->captionView()->resolvedColor(), t.fgColor.muted);
    QTest::mouseClick(row.box, Qt::LeftButton);
    EXPECT_TRUE(value.get()) << "the group leaves its rows to themselves";
}

TEST(CheckboxGroup, WithoutALabelTheFirstItemIsTheCaptionOrTheRows)
{
    CheckboxGroup group;
    const Row row = checkboxRow(QStringLiteral("Replies"), false);
    group.addRow(row.widget);
    showLaidOut(&group);
    // labelRow() returns a widget even without a label text; being hidden, it takes neither height
    // nor gap, and the rows start at 0.
    EXPECT_FALSE(group.labelRow()->isVisible());
    EXPECT_EQ(group.rows()->y(), 0);
    group.caption(QStringLiteral("First"));
    showLaidOut(&group, group.sizeHint());
    EXPECT_EQ(group.captionView()->y(), 0);
    EXPECT_EQ(gapBetween(group.captionView(), group.rows(), &group), 12);
}
