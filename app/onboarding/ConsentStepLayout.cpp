/*
 * Stacks the fixed parts of a consent page in one column and leaves an empty action area for the
 * page to fill through actionLayout(). Afterwards setGranted is the one switch: it updates the
 * pill and shows or hides that area together.
 */
#include "app/onboarding/ConsentStepLayout.h"

#include "app/onboarding/ConsentBadge.h"
#include "app/onboarding/StatusPill.h"

#include "HaldenKit/Components/Heading.h"
#include "HaldenKit/Components/Stack.h"
#include "HaldenKit/Components/Text.h"
#include "HaldenKit/Theme/Theme.h"

#include <QVBoxLayout>

// Content is read only here, so later changes to it have no effect. The action area starts out
// shown; a page whose consent is already given has to call setGranted(true).
ConsentStepLayout::ConsentStepLayout(const Content &content, QWidget *parent) : QWidget(parent)
{
    const SpacingTokens &spacing = Theme::default_().spacing();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(int(spacing.large));
    column->addSpacing(int(spacing.xlarge));

    iconBadge = new ConsentBadge(content.symbol);
    column->addWidget(iconBadge, 0, Qt::AlignHCenter);

    auto *headings = new HUI::Stack;
    headings->gap(HUI::StackGap::condensed).align(HUI::StackAlign::center);
    auto *heading = new HUI::Heading(content.heading);
    heading->variant(HUI::HeadingVariant::medium);
    auto *explanation = new HUI::Text(content.explanation);
    explanation->size(HUI::TextSize::medium)
        .variant(HUI::TextVariant::muted)
        .multilineTextAlignment(HUI::TextAlignment::center)
        .lineLimit(std::nullopt);
    headings->addWidget(heading).addWidget(explanation);
    column->addWidget(headings);

    statusPill = new StatusPill(content.subject, content.grantedText, content.notGrantedText);
    column->addWidget(statusPill, 0, Qt::AlignHCenter);

    actions = new QWidget;
    actions->setObjectName(QStringLiteral("consentActions"));
    actionColumn = new QVBoxLayout(actions);
    actionColumn->setContentsMargins(0, 0, 0, 0);
    actionColumn->setSpacing(int(spacing.large));
    column->addWidget(actions);

    column->addSpacing(int(spacing.xlarge));
}

void ConsentStepLayout::setGranted(bool granted)
{
    statusPill->setGranted(granted);
    // Hiding the container hides whatever the page has put in it, and the column gives its space
    // back while it is hidden.
    actions->setVisible(!granted);
}

// The line has no parent yet; adding it to a layout gives it one.
HUI::Text *ConsentStepLayout::mutedLine(const QString &text)
{
    auto *line = new HUI::Text(text);
    line->size(HUI::TextSize::medium)
        .variant(HUI::TextVariant::muted)
        .multilineTextAlignment(HUI::TextAlignment::center)
        .lineLimit(std::nullopt);
    return line;
}

// Builds two nested widgets: the inner one lines the texts up at a common left edge, the outer one
// centres it as a whole. Centring each line by itself would give every line a different start. The
// caller places the returned holder, which has no parent yet.
QWidget *ConsentStepLayout::instructions(const QStringList &lines)
{
    auto *holder = new QWidget;
    auto *centre = new QHBoxLayout(holder);
    centre->setContentsMargins(0, 0, 0, 0);
    auto *block = new QWidget;
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(int(Theme::default_().spacing().xxsmall));
    for (const QString &text : lines) {
        auto *line = new HUI::Text(text);
        line->size(HUI::TextSize::medium).variant(HUI::TextVariant::muted);
        column->addWidget(line);
    }
    // Equal stretches on both sides share the spare width, which keeps the block in the middle.
    centre->addStretch(1);
    centre->addWidget(block);
    centre->addStretch(1);
    return holder;
}
