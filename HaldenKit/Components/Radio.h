#pragma once

#include "HaldenKit/Components/AccessibleControl.h"
#include "HaldenKit/Components/Binding.h"
#include "HaldenKit/Components/Pressable.h"

#include <optional>

namespace HUI {

// The untyped part of Radio<T>: the painted 16 px circle, a Tab stop that Space selects, a
// radio button to assistive technology.
class RadioButtonBase
    : public Pressable
    , public AccessibleControl
{
    Q_OBJECT
public:
    enum class ValidationStatus { error, success };

    explicit RadioButtonBase(QWidget *parent = nullptr);

    virtual bool isSelected() const = 0;
    std::optional<ValidationStatus> validation() const { return status; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    QAccessible::Role accessibleRole() const override { return QAccessible::RadioButton; }
    QAccessible::State accessibleState() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    virtual void choose() = 0;
    void selectionChanged();

    std::optional<ValidationStatus> status;
};

// One radio bound to a caller's choice: selected while the choice equals value; a click writes
// value (again, also when already selected: a click never clears the choice). It draws no label.
//
//     auto *dark = new HUI::Radio<QString>(QStringLiteral("dark"), appearance);
template<typename T>
class Radio : public RadioButtonBase
{
public:
    Radio(T value, Binding<T> selection, QWidget *parent = nullptr)
        : RadioButtonBase(parent), value(std::move(value)), selection(std::move(selection))
    {
        this->selection.observe(this, [this] { selectionChanged(); });
    }

    Radio &validationStatus(std::optional<ValidationStatus> value)
    {
        status = value;
        return *this;
    }
    bool isSelected() const override { return selection.get() == value; }

protected:
    void choose() override
    {
        if (isEnabled()) {
            selection.set(value);
        }
    }

private:
    T value;
    Binding<T> selection;
};

} // namespace HUI
