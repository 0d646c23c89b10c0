#include "HaldenKit/Components/CheckboxGroup.h"

#include "HaldenKit/Components/FieldLabel.h"
#include "HaldenKit/Components/Text.h"
#include "HaldenKit/Components/ValidationMessage.h"

#include <QEvent>
#include <QVBoxLayout>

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
    : QWidget(parent)
    , ThemeClient(this)
    , column(new QVBoxLayout(this))
    , labelView(new FieldLabel(label, theme().spacing().small))
    , rowsColumn(new QWidget)
    , rowsLayout(new QVBoxLayout(rowsColumn))
{
    const int gap = int(theme().spacing().small);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(gap);
    column->addWidget(labelView, 0, Qt::AlignLeft);
    column->addWidget(rowsColumn);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(gap);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(labelView->labelText());
    refreshLabel();
}

CheckboxGroup &CheckboxGroup::required(bool required)
{
    isRequired = required;
    refreshLabel();
    return *this;
}

CheckboxGroup &CheckboxGroup::requiredIndicator(bool shown)
{
    showsIndicator = shown;
    refreshLabel();
    return *this;
}

CheckboxGroup &CheckboxGroup::requiredText(const QString &text)
{
    marker = text;
    refreshLabel();
    return *this;
}

CheckboxGroup &CheckboxGroup::caption(const std::optional<QString> &text)
{
    delete captionText;
    captionText = nullptr;
    if (text) {
        captionText = new Text(*text);
        captionText->size(TextSize::bodySmall);
        column->insertWidget(column->indexOf(rowsColumn), captionText, 0, Qt::AlignLeft);
        restyle();
    }
    setAccessibleDescription(text.value_or(QString()));
    return *this;
}

CheckboxGroup &CheckboxGroup::validationMessage(
    const std::optional<QString> &text, ValidationVariant variant)
{
    delete validation;
    validation = nullptr;
    if (text) {
        validation = new ValidationMessage(*text,
            variant == ValidationVariant::success ? ValidationMessage::Status::success
                                                  : ValidationMessage::Status::error,
            false);
        column->addWidget(validation, 0, Qt::AlignLeft);
    }
    return *this;
}

CheckboxGroup &CheckboxGroup::addRow(QWidget *row)
{
    rowsLayout->addWidget(row, 0, Qt::AlignLeft);
    return *this;
}

void CheckboxGroup::refreshLabel()
{
    labelView->setMarker(isRequired && showsIndicator, marker);
    // A group without a label takes no room for one (nor the spacing after it).
    labelView->setVisible(labelView->label() || (isRequired && showsIndicator));
}

void CheckboxGroup::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange) {
        restyle();
    }
    QWidget::changeEvent(event);
}

void CheckboxGroup::themeChanged()
{
    restyle();
}

void CheckboxGroup::restyle()
{
    if (captionText) {
        captionText->foregroundColor(
            isEnabled() ? theme().fgColor.muted : theme().fgColor.disabled);
    }
}

} // namespace HUI
