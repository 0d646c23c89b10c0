#include "HaldenKit/Components/GroupColumn.h"

#include "HaldenKit/Components/FieldLabel.h"
#include "HaldenKit/Components/Text.h"
#include "HaldenKit/Components/ValidationMessage.h"
#include "HaldenKit/Theme/Theme.h"

#include <QVBoxLayout>

namespace HUI {

GroupColumn::GroupColumn(QWidget *owner, QWidget *label, qreal gap, Qt::Alignment alignment)
    : column(new QVBoxLayout(owner))
    , labelView(new FieldLabel(label, gap))
    , controlsColumn(new QWidget)
    , controlsBox(new QVBoxLayout(controlsColumn))
    , alignment(alignment)
{
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(int(gap));
    column->addWidget(labelView, 0, alignment);
    column->addWidget(controlsColumn);
    controlsBox->setContentsMargins(0, 0, 0, 0);
    controlsBox->setSpacing(int(gap));
    refreshLabel();
}

void GroupColumn::setRequired(bool required)
{
    isRequired = required;
    refreshLabel();
}

void GroupColumn::setIndicatorShown(bool shown)
{
    showsIndicator = shown;
    refreshLabel();
}

void GroupColumn::setMarker(const QString &text)
{
    marker = text;
    refreshLabel();
}

void GroupColumn::setCaption(const std::optional<QString> &text, const Theme &theme, bool enabled)
{
    delete captionText;
    captionText = nullptr;
    if (text) {
        captionText = new Text(*text);
        captionText->size(TextSize::bodySmall);
        column->insertWidget(column->indexOf(controlsColumn), captionText, 0, alignment);
        restyle(theme, enabled);
    }
}

void GroupColumn::setValidationMessage(
    const std::optional<QString> &text, ValidationVariant variant)
{
    delete validationView;
    validationView = nullptr;
    if (text) {
        validationView = new ValidationMessage(*text,
            variant == ValidationVariant::success ? ValidationMessage::Status::success
                                                  : ValidationMessage::Status::error,
            false);
        column->addWidget(validationView, 0, alignment);
    }
}

void GroupColumn::addControl(QWidget *control)
{
    controlsBox->addWidget(control, 0, alignment);
}

void GroupColumn::restyle(const Theme &theme, bool enabled)
{
    if (captionText) {
        captionText->foregroundColor(enabled ? theme.fgColor.muted : theme.fgColor.disabled);
    }
}

void GroupColumn::refreshLabel()
{
    labelView->setMarker(isRequired && showsIndicator, marker);
    // A group without a label takes no room for one (nor the spacing after it).
    labelView->setVisible(labelView->label() || (isRequired && showsIndicator));
}

} // namespace HUI
