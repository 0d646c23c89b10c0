/*
 * Lays out a header above two equal columns: numbered steps with a note on the left, an editable
 * text area on the right. The text area works on areaText through a binding, so what the user
 * types is kept in this object, starting from the content's initial text. The step labels are kept
 * in order, so that stepTexts can read them back. Two small helper widgets draw the symbols and
 * recolour them when the theme changes.
 */
#include "app/onboarding/GuideStepLayout.h"

#include "HaldenKit/Components/Heading.h"
#include "HaldenKit/Components/Icon.h"
#include "HaldenKit/Components/Stack.h"
#include "HaldenKit/Components/Text.h"
#include "HaldenKit/Components/Textarea.h"
#include "HaldenKit/Theme/Theme.h"
#include "HaldenKit/Theme/ThemeClient.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

// The header's symbol: the titleLarge size in the accent border colour, read when painted.
class GuideSymbol
    : public QWidget
    , public HUI::ThemeClient
{
public:
    // The size is taken once, at construction; only the colour follows the theme afterwards.
    explicit GuideSymbol(const QString &symbol)
        : ThemeClient(this), icon(new HUI::Icon(symbol, this))
    {
        const double side = Theme::default_().typography().titleLarge().size;
        icon->pixelSize(side);
        // Rounded up so that a fractional size is not clipped: 19.5 would give a 20-pixel square.
        setFixedSize(int(std::ceil(side)), int(std::ceil(side)));
        icon->setGeometry(rect());
        // Sets the first colour. A base constructor cannot reach this override, and icon does not
        // exist until the base is built, so the call has to be made here.
        themeChanged();
    }

protected:
    void themeChanged() override { icon->foregroundColor(theme().borderColor.accent.emphasis); }

private:
    HUI::Icon *icon;
};

// The arrow beside the first step, pointing at the text area.
class StepArrow
    : public QWidget
    , public HUI::ThemeClient
{
public:
    // Works like GuideSymbol, but at the body text size and in the accent background colour.
    StepArrow() : ThemeClient(this), icon(new HUI::Icon(QStringLiteral("arrow.right"), this))
    {
        const double side = Theme::default_().typography().bodyMedium().size;
        icon->pixelSize(side);
        setFixedSize(int(std::ceil(side)), int(std::ceil(side)));
        icon->setGeometry(rect());
        themeChanged();
    }

protected:
    void themeChanged() override { icon->foregroundColor(theme().bgColor.accent.emphasis); }

private:
    HUI::Icon *icon;
};

HUI::Text *stepText(const QString &text)
{
    auto *line = new HUI::Text(text);
    line->size(HUI::TextSize::medium).variant(HUI::TextVariant::muted);
    return line;
}

} // namespace

// areaText gets its initial text before the body runs, so it is already filled when the text area
// is bound to it.
GuideStepLayout::GuideStepLayout(const Content &content, QWidget *parent)
    : QWidget(parent), areaText(content.initialText), placeholderText(content.placeholder)
{
    const SpacingTokens &spacing = Theme::default_().spacing();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(int(HUI::stackGapValue(Theme::default_(), HUI::StackGap::normal)));

    auto *header = new QWidget;
    auto *headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(0, int(spacing.large), 0, 0);
    headerLayout->setSpacing(int(HUI::stackGapValue(Theme::default_(), HUI::StackGap::condensed)));
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(int(spacing.xsmall));
    titleRow->addStretch(1);
    titleRow->addWidget(new GuideSymbol(content.symbol), 0, Qt::AlignVCenter);
    auto *title = new HUI::Heading(content.title);
    title->variant(HUI::HeadingVariant::large);
    titleRow->addWidget(title, 0, Qt::AlignVCenter);
    titleRow->addStretch(1);
    headerLayout->addLayout(titleRow);
    auto *subtitle = new HUI::Heading(content.subtitle);
    subtitle->variant(HUI::HeadingVariant::small);
    headerLayout->addWidget(subtitle, 0, Qt::AlignHCenter);
    column->addWidget(header);

    auto *columns = new QHBoxLayout;
    columns->setContentsMargins(int(spacing.large), 0, int(spacing.large), int(spacing.medium));
    columns->setSpacing(int(spacing.medium));

    auto *guide = new QWidget;
    auto *guideLayout = new QVBoxLayout(guide);
    // One inset serves both columns, and both are aligned to the top, so the guide and the text
    // area start at the same height.
    const int medium = int(spacing.medium);
    guideLayout->setContentsMargins(medium, medium, medium, medium);
    guideLayout->setSpacing(int(HUI::stackGapValue(Theme::default_(), HUI::StackGap::condensed)));
    auto *guideHeading = new HUI::Heading(content.guideHeading);
    guideHeading->variant(HUI::HeadingVariant::small);
    guideLayout->addWidget(guideHeading);
    for (int i = 0; i < content.steps.size(); ++i) {
        HUI::Text *line = stepText(content.steps.at(i));
        // Kept in step order for stepTexts; the layout places the same labels.
        stepLines.append(line);
        // The first step shares its row with the arrow. An empty step list therefore shows no
        // arrow at all.
        if (i == 0) {
            auto *first = new QHBoxLayout;
            first->setSpacing(int(spacing.xxsmall));
            first->addWidget(line, 0, Qt::AlignTop);
            first->addWidget(new StepArrow, 0, Qt::AlignTop);
            // Takes up the spare width, so the arrow stays right beside the text instead of
            // drifting towards the column's edge.
            first->addStretch(1);
            guideLayout->addLayout(first);
        } else {
            guideLayout->addWidget(line);
        }
    }
    auto *note = new HUI::Text(content.note);
    note->size(HUI::TextSize::small).variant(HUI::TextVariant::muted);
    guideLayout->addSpacing(int(spacing.xsmall));
    guideLayout->addWidget(note);
    guideLayout->addStretch(1);
    // This stretch of 1 and the same value for the text area split the width evenly.
    columns->addWidget(guide, 1, Qt::AlignTop);

    // Both functions capture this, so the text area must not outlive the page; as a child widget
    // it goes with it.
    HUI::Binding<QString> binding(
        [this] { return areaText; }, [this](const QString &value) { areaText = value; });
    area = new HUI::Textarea(content.placeholder, binding);
    area->block().minHeight(textAreaMinimumHeight);
    area->setObjectName(QStringLiteral("guideTextArea"));
    area->setAccessibleName(content.title);
    // A practice box, not a document: Tab leaves it for the step's buttons, as Ctrl+Tab does.
    area->editor()->setTabChangesFocus(true);
    auto *areaHolder = new QWidget;
    auto *areaLayout = new QVBoxLayout(areaHolder);
    areaLayout->setContentsMargins(medium, medium, medium, medium);
    areaLayout->addWidget(area);
    columns->addWidget(areaHolder, 1, Qt::AlignTop);
    column->addLayout(columns);
}

// Reads the labels rather than the original content, so the result is what the page shows, in step
// order, and empty when there are no steps.
QStringList GuideStepLayout::stepTexts() const
{
    QStringList out;
    for (const HUI::Text *line : stepLines) {
        out << line->text();
    }
    return out;
}
