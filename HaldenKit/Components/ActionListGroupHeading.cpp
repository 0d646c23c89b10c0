/*
 * Shows a title with an optional second text under it, both held in one column layout that takes
 * ownership of them.
 */
#include "HaldenKit/Components/ActionListGroupHeading.h"

#include "HaldenKit/Components/Text.h"

#include <QVBoxLayout>

namespace HUI {

ActionListGroupHeading::ActionListGroupHeading(const QString &title, QWidget *parent)
    : QWidget(parent), title(new Text(title))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(int(SpacingTokens::normal().xxsmall));
    // The parameter hides the member of the same name, hence the explicit this.
    this->title->size(TextSize::bodySmall).weight(FontWeight::semibold).variant(TextVariant::muted);
    column->addWidget(this->title);
}

ActionListGroupHeading &ActionListGroupHeading::auxiliaryText(const QString &text)
{
    // Created on the first call and reused afterwards, so repeated calls replace the text instead
    // of stacking captions.
    if (!second) {
        second = new Text;
        second->variant(TextVariant::muted);
        second->size(TextSize::caption);
        layout()->addWidget(second);
    }
    second->setText(text);
    return *this;
}

} // namespace HUI
