#pragma once

#include "HaldenKit/Theme/ThemeClient.h"

#include <QWidget>

class QHBoxLayout;

namespace HUI {

class Text;

// The label of a labelled control with its optional required marker: the label in semibold
// bodyMedium (fgColor.default, fgColor.muted when disabled) where it sets none of its own, the
// marker in regular bodyMedium and fgColor.danger whatever the enabled state. markerSpacing
// differs between the form control (xxsmall) and the radio group (xsmall).
class FieldLabel
    : public QWidget
    , public ThemeClient
{
    Q_OBJECT
public:
    // label: a Text (styled unless it set its own font or colour), a Heading (keeps its size,
    // takes the colour), or any widget (left as it is); null for no label.
    FieldLabel(QWidget *label, double markerSpacing, QWidget *parent = nullptr);

    void setMarker(bool shown, const QString &text);
    QWidget *label() const { return labelView; }
    Text *marker() const { return markerView; }
    // The label's words for assistive technology ("" when the label is no text).
    QString labelText() const;

protected:
    void changeEvent(QEvent *event) override;
    void themeChanged() override;

private:
    void restyle();

    QWidget *labelView;
    Text *markerView;
    double spacing;
    bool styledFont = false;
};

} // namespace HUI
