#pragma once

#include "HaldenKit/Components/Binding.h"
#include "HaldenKit/Components/Pressable.h"
#include "HaldenKit/Components/Select.h"
#include "HaldenKit/Components/TextInputStyle.h"

#include <QVariant>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace HUI {

class AnchoredOverlay;
class SelectV2Menu;
class SelectV2Trigger;

// What the open menu hands its rows, with the value type hidden behind QVariant: rows of any
// value type talk to a select of any value type. A value of another type is never selected and
// is never written.
struct SelectV2OptionContextBox
{
    std::function<QVariant()> getValue;
    std::function<void(const QVariant &)> setValue;
    std::function<bool(const QVariant &)> isSelected;
    std::function<void()> onSelect;
};

template<typename Value>
struct SelectV2OptionContext
{
    Binding<Value> selection;
    std::function<void()> onSelect;

    SelectV2OptionContextBox box() const
    {
        const Binding<Value> binding = selection;
        return {[binding] { return QVariant::fromValue(binding.get()); },
            [binding](const QVariant &value) {
                if (value.metaType() == QMetaType::fromType<Value>()) {
                    binding.set(value.value<Value>());
                }
            },
            [binding](const QVariant &value) {
                return value.metaType() == QMetaType::fromType<Value>()
                    && value.value<Value>() == binding.get();
            },
            onSelect};
    }
};

// The untyped select behind SelectV2<Value>: the caller's trigger content framed as a form
// control with an up-and-down chevron, and a menu of rows under it (at least 120 px wide, or
// the fixed dropdown width). Only a chosen row writes the value; any other closing writes
// nothing. The trigger is a combo box: Space, Enter or Down opens; Up and Down move between
// the rows; Escape or Tab closes with the focus back on the trigger.
class SelectV2Core
    : public QWidget
    , public ThemeClient
{
    Q_OBJECT
public:
    // box.onSelect is replaced by the menu's own (choose, then close).
    SelectV2Core(SelectV2OptionContextBox box, QWidget *triggerContent, QWidget *parent = nullptr);

    using QWidget::size;
    SelectV2Core &size(SelectSize size);
    SelectV2Core &validationStatus(TextInputValidationStatus status);
    SelectV2Core &block(bool block = true);
    SelectV2Core &dropdownWidth(double width);
    // A row (SelectV2Option), a divider or any widget, at the end of the menu (owned).
    SelectV2Core &addRow(QWidget *row);
    // The selection changed from outside: repaint the check marks.
    void selectionChanged();

    bool isOpen() const { return open.get(); }
    void setOpen(bool open);
    SelectSize selectSize() const { return sizeCase; }
    TextInputValidationStatus validation() const { return status; }
    std::optional<double> fixedDropdownWidth() const { return fixedWidth; }
    double menuWidth() const;
    QWidget *trigger() const;
    QWidget *menu() const;
    AnchoredOverlay *anchored() const { return overlay; }
    // The id the open menu is held under in the window's portal container; new after every
    // close.
    QUuid portalId() const { return menuId; }
    const SelectV2OptionContextBox &context() const { return box; }

private:
    friend class SelectV2Trigger;
    SelectV2OptionContextBox box;
    Binding<bool> open = false;
    SelectSize sizeCase = SelectSize::medium;
    TextInputValidationStatus status = TextInputValidationStatus::default_;
    bool blockWidth = false;
    std::optional<double> fixedWidth;
    SelectV2Trigger *button;
    SelectV2Menu *rows;
    AnchoredOverlay *overlay;
    QUuid menuId = QUuid::createUuid();
    bool menuShown = false;
};

// One row of a generic select's menu: the caller's content with a check mark while its value
// is the select's. Outside a select's menu it draws nothing.
class SelectV2Option : public Pressable
{
    Q_OBJECT
public:
    SelectV2Option(QVariant value, QWidget *content, QWidget *parent = nullptr);

    // Hides the check mark even on the chosen row.
    SelectV2Option &hideCheckmark(bool hide = true);

    const QVariant &value() const { return optionValue; }
    bool showsCheckmark() const { return checkmark; }
    // The context of the menu the row is in, or none.
    const SelectV2OptionContextBox *context() const;
    bool isSelected() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    void choose();
    void contextChanged();

    QVariant optionValue;
    QWidget *content;
    bool checkmark = true;
};

// A rule between rows; the same inside and outside a menu.
class SelectV2Divider : public QWidget
{
    Q_OBJECT
public:
    explicit SelectV2Divider(QWidget *parent = nullptr);
};

// The typed face of the generic select: the binding holds a Value, rows carry Values.
//
//     HUI::SelectV2<double> width(strokeWidth, new HUI::Text(tr("Width")));
//     for (double w : {1.0, 2.0, 4.0}) width.option(w, new HUI::Text(QString::number(w)));
//     width.size(HUI::SelectSize::small).dropdownWidth(140);
//     layout->addWidget(width.widget());
template<typename Value>
class SelectV2
{
public:
    SelectV2(Binding<Value> selection, QWidget *triggerContent, QWidget *parent = nullptr)
        : core(new SelectV2Core(
            SelectV2OptionContext<Value> {selection, {}}.box(), triggerContent, parent))
    {
        SelectV2Core *select = core;
        selection.observe(select, [select] { select->selectionChanged(); });
    }

    SelectV2 &option(const Value &value, QWidget *content, bool showCheckmark = true)
    {
        auto *row = new SelectV2Option(QVariant::fromValue(value), content);
        row->hideCheckmark(!showCheckmark);
        core->addRow(row);
        return *this;
    }
    SelectV2 &divider()
    {
        core->addRow(new SelectV2Divider);
        return *this;
    }
    SelectV2 &size(SelectSize size)
    {
        core->size(size);
        return *this;
    }
    SelectV2 &validationStatus(TextInputValidationStatus status)
    {
        core->validationStatus(status);
        return *this;
    }
    SelectV2 &block(bool block = true)
    {
        core->block(block);
        return *this;
    }
    SelectV2 &dropdownWidth(double width)
    {
        core->dropdownWidth(width);
        return *this;
    }

    // The widget, owned by its parent (or by the caller's layout).
    SelectV2Core *widget() const { return core; }

private:
    SelectV2Core *core;
};

} // namespace HUI
