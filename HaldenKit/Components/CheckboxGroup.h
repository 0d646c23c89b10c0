#pragma once

#include "HaldenKit/Components/GroupColumn.h"
#include "HaldenKit/Theme/ThemeClient.h"

#include <QWidget>

#include <optional>

namespace HUI {

// A labelled set of checkbox rows: the label (with an optional required marker), an optional
// caption, the rows in a column and an optional message for the group as a whole, all 12
// apart. The rows are the caller's (a Checkbox with its text, say); the group neither makes
// nor reads them and keeps no checked state.
//
//     auto *group = new HUI::CheckboxGroup(tr("Notify me"));
//     group->caption(tr("Sent to the desktop")).addRow(checkboxRow(tr("Replies"), replies));
//
// Unlike FormControl, the marker stands 12 after the label, the caption comes before the
// rows, and caption and message keep to one line.
class CheckboxGroup
    : public QWidget
    , public ThemeClient
{
    Q_OBJECT
public:
    using ValidationVariant = GroupColumn::ValidationVariant;

    // No label: the first thing shown is the caption, or the rows.
    explicit CheckboxGroup(QWidget *parent = nullptr);
    CheckboxGroup(const QString &label, QWidget *parent = nullptr);
    // label: any widget; a Text or Heading takes the label's colour (and a plain Text its font).
    CheckboxGroup(QWidget *label, QWidget *parent);

    CheckboxGroup &required(bool required = true);
    CheckboxGroup &requiredIndicator(bool shown);
    CheckboxGroup &requiredText(const QString &text);
    CheckboxGroup &caption(const std::optional<QString> &text);
    CheckboxGroup &validationMessage(const std::optional<QString> &text, ValidationVariant variant);
    // Adds a row at the end of the rows column, at its natural width (owned).
    CheckboxGroup &addRow(QWidget *row);

    FieldLabel *labelRow() const { return parts.label(); }
    Text *captionView() const { return parts.caption(); }
    QWidget *rows() const { return parts.controls(); }
    ValidationMessage *validationView() const { return parts.validation(); }

protected:
    void changeEvent(QEvent *event) override;
    void themeChanged() override;

private:
    GroupColumn parts;
};

} // namespace HUI
