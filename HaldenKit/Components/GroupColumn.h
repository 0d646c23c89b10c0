#pragma once

#include <QString>
#include <Qt>

#include <optional>

class QVBoxLayout;
class QWidget;
class Theme;

namespace HUI {

class FieldLabel;
class Text;
class ValidationMessage;

// The column a labelled group of controls stands in: the label (with an optional required
// marker), an optional caption under it, the controls, and an optional message for the group
// as a whole. Checkbox and radio groups share it and differ in their gap and alignment.
class GroupColumn
{
public:
    enum class ValidationVariant { error, success };

    // Lays itself out in owner, which must have no layout yet.
    GroupColumn(QWidget *owner, QWidget *label, qreal gap, Qt::Alignment alignment);

    void setRequired(bool required);
    void setIndicatorShown(bool shown);
    void setMarker(const QString &text);
    void setCaption(const std::optional<QString> &text, const Theme &theme, bool enabled);
    void setValidationMessage(const std::optional<QString> &text, ValidationVariant variant);
    void addControl(QWidget *control);
    // The caption follows the owner's theme and enabled state.
    void restyle(const Theme &theme, bool enabled);

    FieldLabel *label() const { return labelView; }
    Text *caption() const { return captionText; }
    QWidget *controls() const { return controlsColumn; }
    QVBoxLayout *controlsLayout() const { return controlsBox; }
    ValidationMessage *validation() const { return validationView; }

private:
    void refreshLabel();

    QVBoxLayout *column;
    FieldLabel *labelView;
    Text *captionText = nullptr;
    QWidget *controlsColumn;
    QVBoxLayout *controlsBox;
    ValidationMessage *validationView = nullptr;
    Qt::Alignment alignment;
    bool isRequired = false;
    bool showsIndicator = true;
    QString marker = QStringLiteral("*");
};

} // namespace HUI
