#pragma once

#include "HaldenKit/Components/AccessibleControl.h"
#include "HaldenKit/Components/Binding.h"
#include "HaldenKit/Components/Pressable.h"

#include <QPolygonF>

#include <optional>

namespace HUI {

// What the box shows: colours by enabled, checked and mixed state; no mark when unchecked.
struct CheckboxColors
{
    Color background;
    Color border;
    std::optional<Color> mark;
};

CheckboxColors checkboxColors(
    const Theme &theme, bool isEnabled, bool isChecked, bool isIndeterminate);

// The check mark filled in frame: a polygon on a 12 × 9 grid, each axis scaled on its own.
QPolygonF checkmarkShape(const QRectF &frame);

// The value a tap writes: true on a mixed box, else the other value.
bool checkboxValueAfterTap(bool isChecked, bool isIndeterminate);

// The 16 px checkbox bound to a caller-owned Boolean; it has no text of its own.
//
//     auto *box = new HUI::Checkbox(settings.dontAskAgain);
//     box->indeterminate(someButNotAll);
//
// A tap (or Space on keyboard focus) writes checkboxValueAfterTap; the box never clears its
// indeterminate flag, which is the caller's configuration. To assistive technology it is a
// check box, checked or mixed.
class Checkbox
    : public Pressable
    , public AccessibleControl
{
    Q_OBJECT
public:
    enum class ValidationStatus { error, success };

    explicit Checkbox(Binding<bool> isChecked, QWidget *parent = nullptr);

    Checkbox &indeterminate(bool indeterminate);
    Checkbox &validationStatus(std::optional<ValidationStatus> status);

    bool isChecked() const { return checked.get(); }
    bool isIndeterminate() const { return mixed; }
    std::optional<ValidationStatus> validation() const { return status; }
    CheckboxColors colors() const;
    // The drawn box inside the widget.
    QRectF boxRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    QAccessible::Role accessibleRole() const override { return QAccessible::CheckBox; }
    QAccessible::State accessibleState() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void tap();

    Binding<bool> checked;
    bool mixed = false;
    std::optional<ValidationStatus> status;
};

} // namespace HUI
