#include "HaldenKit/Components/DataTableContainer.h"

#include "HaldenKit/Components/AccessibleElement.h"
#include "HaldenKit/Components/Text.h"

#include <QVBoxLayout>

namespace HUI {

DataTableContainer::DataTableContainer(std::optional<QString> titleText,
    std::optional<QString> subtitleText, QWidget *content, QWidget *parent)
    : QWidget(parent), ThemeClient(this)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    if (titleText) {
        title = new Text(*titleText);
        describeAccessible(
            title, {.role = QAccessible::Heading, .name = [t = title] { return t->text(); }});
        column->addWidget(title);
    }
    if (subtitleText) {
        subtitle = new Text(*subtitleText);
        subtitle->multiline();
        column->addWidget(subtitle);
    }
    column->addWidget(content, 1);
    restyle();
}

void DataTableContainer::restyle()
{
    static_cast<QVBoxLayout *>(layout())->setSpacing(int(theme().spacing().medium));
    if (title) {
        title->font(theme().typography().titleMedium().font())
            .foregroundColor(theme().fgColor.default_);
    }
    if (subtitle) {
        subtitle->font(theme().typography().bodyMedium().font())
            .foregroundColor(theme().fgColor.muted);
    }
}

} // namespace HUI
