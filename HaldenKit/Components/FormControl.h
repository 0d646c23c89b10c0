#pragma once

#include "HaldenKit/Theme/ThemeClient.h"

#include <QWidget>

#include <optional>

class QBoxLayout;

namespace HUI {

class FieldLabel;
class Text;
class ValidationMessage;

enum class FormValidationStatus { success, error };
enum class FormControlLayout { vertical, horizontal };

// A control with its label, required marker, caption and validation message: in a column
// (label, control, message, caption; 8 apart) or in a row (control, then label over caption;
// 12 apart, no message). The control is named for assistive technology by the label's text
// and described by the caption.
//
//     auto *field = new HUI::FormControl(new HUI::TextInput({}, name), tr("Name"));
//     field->required().caption(tr("Shown to others"));
class FormControl
    : public QWidget
    , public ThemeClient
{
    Q_OBJECT
public:
    FormControl(QWidget *control, const QString &label, QWidget *parent = nullptr);
    // label: any widget; a Text or Heading takes the label's colour (and a plain Text its font).
    FormControl(QWidget *control, QWidget *label, QWidget *parent = nullptr);

    FormControl &required(bool required = true);
    FormControl &requiredIndicator(bool shown);
    FormControl &requiredText(const QString &text);
    FormControl &caption(const std::optional<QString> &text);
    FormControl &validationMessage(const std::optional<QString> &text, FormValidationStatus status);
    FormControl &layout(FormControlLayout layout);
    FormControl &visuallyHidden(bool hidden = true);

    QWidget *control() const { return controlView; }
    FieldLabel *labelRow() const { return labelView; }
    Text *captionView() const { return captionText; }
    ValidationMessage *validationView() const { return validation; }
    FormControlLayout arrangement() const { return arrangementCase; }

protected:
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void themeChanged() override;

private:
    void rebuild();
    void restyle();
    Qt::Alignment controlAlignment() const;

    QWidget *controlView;
    FieldLabel *labelView;
    Text *captionText = nullptr;
    ValidationMessage *validation = nullptr;
    QWidget *labelColumn;
    QBoxLayout *outer = nullptr;
    bool isRequired = false;
    bool showsIndicator = true;
    QString marker = QStringLiteral("*");
    std::optional<QString> captionString;
    std::optional<QString> validationString;
    FormValidationStatus validationStatus = FormValidationStatus::error;
    FormControlLayout arrangementCase = FormControlLayout::vertical;
    bool labelHidden = false;
};

} // namespace HUI
