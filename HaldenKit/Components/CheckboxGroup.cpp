#include "HaldenKit/Components/CheckboxGroup.h"

#include "HaldenKit/Components/FieldLabel.h"
#include "HaldenKit/Components/Text.h"

#include <QEvent>

namespace HUI {

CheckboxGroup::CheckboxGroup(QWidget *parent)
    : CheckboxGroup(static_cast<QWidget *>(nullptr), parent)
{
}

CheckboxGroup::CheckboxGroup(const QString &label, QWidget *parent)
    : CheckboxGroup(new Text(label), parent)
{
}

CheckboxGroup::CheckboxGroup(QWidget *label, QWidget *parent)
    : QWidget(parent), ThemeClient(this), parts(this, label, theme().spacing().small, Qt::AlignLeft)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(parts.label()->labelText());
}

CheckboxGroup &CheckboxGroup::required(bool required)
{
    parts.setRequired(required);
    return *this;
}

CheckboxGroup &CheckboxGroup::requiredIndicator(bool shown)
{
    parts.setIndicatorShown(shown);
    return *this;
}

CheckboxGroup &CheckboxGroup::requiredText(const QString &text)
{
    parts.setMarker(text);
    return *this;
}

CheckboxGroup &CheckboxGroup::caption(const std::optional<QString> &text)
{
    parts.setCaption(text, theme(), isEnabled());
    setAccessibleDescription(text.value_or(QString()));
    return *this;
}

CheckboxGroup &CheckboxGroup::validationMessage(
    const std::optional<QString> &text, ValidationVariant variant)
{
    parts.setValidationMessage(text, variant);
    return *this;
}

CheckboxGroup &CheckboxGroup::addRow(QWidget *row)
{
    parts.addControl(row);
    return *this;
}

void CheckboxGroup::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange) {
        parts.restyle(theme(), isEnabled());
    }
    QWidget::changeEvent(event);
}

void CheckboxGroup::themeChanged()
{
    parts.restyle(theme(), isEnabled());
}

} // namespace HUI
