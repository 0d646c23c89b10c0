/*
 * Wraps a control with a label, caption and validation message, stacked vertically or with the
 * control beside its texts. The setters store a value and call rebuild(), which recreates the
 * layouts, caption and message but reuses the control, label and label column. It also passes
 * label and caption on to the control as accessible name and description. Between rebuilds,
 * event() keeps the control's alignment in step with its size policy, and restyle() recolours the
 * caption.
 */
#include "HaldenKit/Components/FormControl.h"

#include "HaldenKit/Components/AccessibleControl.h"
#include "HaldenKit/Components/FieldLabel.h"
#include "HaldenKit/Components/Text.h"
#include "HaldenKit/Components/ValidationMessage.h"

#include <QBoxLayout>
#include <QEvent>

namespace HUI {

FormControl::FormControl(QWidget *control, const QString &label, QWidget *parent)
    : FormControl(control, new Text(label), parent)
{
}

FormControl::FormControl(QWidget *control, QWidget *label, QWidget *parent)
    : QWidget(parent)
    , ThemeClient(this)
    , controlView(control)
    , labelView(new FieldLabel(label, theme().spacing().xxsmall, this))
    , labelColumn(new QWidget(this))
{
    // The form becomes the control's parent, so the control is deleted with it and stays a child
    // while layouts come and go.
    controlView->setParent(this);
    rebuild();
}

FormControl &FormControl::required(bool required)
{
    isRequired = required;
    rebuild();
    return *this;
}

FormControl &FormControl::requiredIndicator(bool shown)
{
    showsIndicator = shown;
    rebuild();
    return *this;
}

FormControl &FormControl::requiredText(const QString &text)
{
    marker = text;
    rebuild();
    return *this;
}

FormControl &FormControl::caption(const std::optional<QString> &text)
{
    captionString = text;
    rebuild();
    return *this;
}

FormControl &FormControl::validationMessage(
    const std::optional<QString> &text, FormValidationStatus status)
{
    validationString = text;
    validationStatus = status;
    rebuild();
    return *this;
}

FormControl &FormControl::layout(FormControlLayout layout)
{
    arrangementCase = layout;
    rebuild();
    return *this;
}

FormControl &FormControl::visuallyHidden(bool hidden)
{
    labelHidden = hidden;
    rebuild();
    return *this;
}

// Deleting a layout leaves its widgets alive, so control and label survive, still parented. Both
// old layouts must go first because a widget that has a layout refuses another. Caption and
// message are deleted outright, so a pointer to either does not outlive the next setter call.
void FormControl::rebuild()
{
    // Detach everything, then lay the arrangement out anew.
    delete outer;
    outer = nullptr;
    delete labelColumn->layout();
    delete captionText;
    captionText = nullptr;
    delete validation;
    validation = nullptr;

    // The marker needs both flags, so requiredText() alone shows nothing on a control that is not
    // required.
    labelView->setMarker(isRequired && showsIndicator, marker);
    if (captionString) {
        captionText = new Text(*captionString, this);
        captionText->size(TextSize::bodySmall).lineLimit(std::nullopt);
    }
    const auto &spacing = theme().spacing();
    if (arrangementCase == FormControlLayout::vertical) {
        auto *column = new QVBoxLayout;
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(int(spacing.xsmall));
        // The label may still sit in labelColumn from a horizontal arrangement, and would vanish
        // when that is hidden below. setParent() hides a widget, so the visibility is set after
        // it.
        labelView->setParent(this);
        labelView->setVisible(!labelHidden);
        if (!labelHidden) {
            column->addWidget(labelView);
        }
        column->addWidget(controlView, 0, controlAlignment());
        // The message widget exists only in the vertical arrangement; a horizontal form keeps the
        // text and status for a later switch.
        if (validationString) {
            validation = new ValidationMessage(*validationString,
                validationStatus == FormValidationStatus::success
                    ? ValidationMessage::Status::success
                    : ValidationMessage::Status::error,
                true, this);
            column->addWidget(validation);
        }
        if (captionText) {
            column->addWidget(captionText);
        }
        labelColumn->hide();
        outer = column;
    } else {
        auto *row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(int(spacing.small));
        row->addWidget(controlView, 0, Qt::AlignTop);
        auto *inner = new QVBoxLayout(labelColumn);
        inner->setContentsMargins(0, 0, 0, 0);
        inner->setSpacing(int(spacing.xxsmall));
        if (!labelHidden) {
            labelView->setParent(labelColumn);
            labelView->show();
            inner->addWidget(labelView);
            if (captionText) {
                captionText->setParent(labelColumn);
                inner->addWidget(captionText);
            }
            row->addWidget(labelColumn, 1, Qt::AlignTop);
            labelColumn->show();
        } else {
            // With the label hidden, the whole text column goes, caption included, and the row
            // holds just the control.
            labelView->hide();
            labelColumn->hide();
            if (captionText) {
                captionText->hide();
            }
        }
        outer = row;
    }
    setLayout(outer);
    // In the excepted case the caption is in no layout, and showing it would put it over the
    // form's top-left corner.
    if (captionText && !(labelHidden && arrangementCase == FormControlLayout::horizontal)) {
        captionText->show();
    }
    // Set even when label or caption is hidden, so assistive technology still gets both. The empty
    // fallback clears the description of a removed caption.
    setControlAccessibleName(controlView, labelView->labelText());
    setControlAccessibleDescription(controlView, captionString.value_or(QString()));
    // The caption was just created, so it needs its colour again.
    restyle();
}

Qt::Alignment FormControl::controlAlignment() const
{
    // A control that asks for more room (a block select, a full-width segmented control) spans
    // the column up to its maximum width; any other keeps its natural width at the leading edge
    // (a row holding a block select counts, as its layout does for Qt).
    const bool stretches = QWidgetItem(controlView).expandingDirections().testFlag(Qt::Horizontal);
    // An empty alignment lets the layout fill the cell; with AlignLeft the control stays at its
    // size hint.
    return stretches ? Qt::Alignment() : Qt::AlignLeft;
}

bool FormControl::event(QEvent *event)
{
    // The control's size policy may change after it was wrapped (select->block(true)): before
    // the form is shown that posts nothing, so the polish before its first layout looks again.
    const bool relayout = event->type() == QEvent::LayoutRequest || event->type() == QEvent::Polish;
    if (relayout && outer && arrangementCase == FormControlLayout::vertical) {
        const Qt::Alignment wanted = controlAlignment();
        // The alignment is set only when it differs. Setting it invalidates the layout, which
        // posts another LayoutRequest, so doing it each time would keep the form laying itself
        // out.
        if (QLayoutItem *item = outer->itemAt(outer->indexOf(controlView));
            item && item->alignment() != wanted) {
            outer->setAlignment(controlView, wanted);
        }
    }
    return QWidget::event(event);
}

void FormControl::restyle()
{
    if (captionText) {
        captionText->foregroundColor(
            isEnabled() ? theme().fgColor.muted : theme().fgColor.disabled);
    }
}

void FormControl::changeEvent(QEvent *event)
{
    // Enabling or disabling a parent widget also arrives here, so the caption's colour follows it.
    if (event->type() == QEvent::EnabledChange) {
        restyle();
    }
    QWidget::changeEvent(event);
}

void FormControl::themeChanged()
{
    restyle();
}

} // namespace HUI
