#include "app/settings/SettingsFormPane.h"

#include "HaldenKit/Components/FormControl.h"
#include "HaldenKit/Components/Heading.h"
#include "HaldenKit/Components/ScrollBarStyle.h"
#include "HaldenKit/Components/Stack.h"

HUI::Heading *settingsSectionHeading(const QString &title)
{
    auto *heading = new HUI::Heading(title);
    heading->variant(HUI::HeadingVariant::small);
    return heading;
}

SettingsFormPane::SettingsFormPane(QWidget *parent)
    : QScrollArea(parent), ThemeClient(this), stack(new HUI::Stack)
{
    setFrameShape(QFrame::NoFrame);
    // The pane is no Tab stop of its own; focus moving into a control scrolls it into view.
    setFocusPolicy(Qt::NoFocus);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    HUI::themeScrollBars(this);
    // The window's themed background shows through.
    viewport()->setAutoFillBackground(false);
    stack->setAutoFillBackground(false);
    stack->gap(HUI::StackGap::spacious).padding(HUI::StackPadding::spacious);
    setWidget(stack);
}

HUI::FormControl *SettingsFormPane::addSetting(
    const QString &heading, QWidget *control, const QString &caption)
{
    control->setMaximumWidth(settingsControlMaxWidth);
    auto *form = new HUI::FormControl(control, settingsSectionHeading(heading));
    form->caption(caption);
    stack->addWidget(form);
    return form;
}

void SettingsFormPane::addItem(QWidget *item)
{
    stack->addWidget(item);
}
