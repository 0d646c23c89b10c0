#pragma once

#include "HaldenKit/Components/AccessibleControl.h"
#include "HaldenKit/Components/Binding.h"
#include "HaldenKit/Components/GroupColumn.h"
#include "HaldenKit/Components/Pressable.h"
#include "HaldenKit/Theme/ThemeClient.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <optional>

namespace HUI {

class RadioGroupItem;
class Text;

// The untyped part of RadioGroup<T>: the column of label, caption, choices and validation
// message, and the one Tab stop its items share (arrows move and select).
class RadioGroupBase
    : public QWidget
    , public ThemeClient
{
    Q_OBJECT
public:
    using ValidationVariant = GroupColumn::ValidationVariant;

    RadioGroupBase &required(bool required = true);
    RadioGroupBase &requiredIndicator(bool shown);
    RadioGroupBase &requiredText(const QString &text);
    RadioGroupBase &caption(const std::optional<QString> &text);
    RadioGroupBase &validationMessage(
        const std::optional<QString> &text, ValidationVariant variant);
    // Adds a choice at the end of the choices column.
    RadioGroupBase &addItem(RadioGroupItem *item);

    virtual bool holdsValue(const QVariant &value) const = 0;
    FieldLabel *labelRow() const { return parts.label(); }
    Text *captionView() const { return parts.caption(); }
    ValidationMessage *validationView() const { return parts.validation(); }
    QWidget *choices() const { return parts.controls(); }
    QList<RadioGroupItem *> items() const;

signals:
    void selectionChanged();

protected:
    RadioGroupBase(QWidget *label, QWidget *parent);
    void changeEvent(QEvent *event) override;
    void themeChanged() override;

private:
    friend class RadioGroupItem;
    // An item of this group was chosen; false when value is not of the group's type.
    virtual bool choose(const QVariant &value) = 0;
    void step(RadioGroupItem *from, int delta);
    void refreshTabStops();

    GroupColumn parts;
};

// A labelled single choice bound to the caller's value; its items are RadioGroupItems added
// with addItem. An item reaches only its nearest group, and only with a value of the group's
// type, so two groups of one type side by side never swap choices.
//
//     auto *group = new HUI::RadioGroup<QString>(settings.engine, tr("Engine"));
//     group->addItem(new HUI::RadioGroupItem(QStringLiteral("fast"), tr("Fast")));
template<typename T>
class RadioGroup : public RadioGroupBase
{
public:
    RadioGroup(Binding<T> selection, const QString &label, QWidget *parent = nullptr)
        : RadioGroup(std::move(selection), labelText(label), parent)
    {
    }
    RadioGroup(Binding<T> selection, QWidget *label, QWidget *parent = nullptr)
        : RadioGroupBase(label, parent), selection(std::move(selection))
    {
        this->selection.observe(this, [this] { emit selectionChanged(); });
    }

    bool holdsValue(const QVariant &value) const override
    {
        return value.metaType() == QMetaType::fromType<T>() && value.value<T>() == selection.get();
    }

private:
    static QWidget *labelText(const QString &text);
    bool choose(const QVariant &value) override
    {
        if (value.metaType() != QMetaType::fromType<T>()) {
            return false;
        }
        selection.set(value.value<T>());
        return true;
    }

    Binding<T> selection;
};

QWidget *makeRadioGroupLabel(const QString &text);

template<typename T>
QWidget *RadioGroup<T>::labelText(const QString &text)
{
    return text.isEmpty() ? nullptr : makeRadioGroupLabel(text);
}

// One choice of a RadioGroup: the circle, then the label and an optional caption. A click on
// the circle or the label column chooses it, also when already chosen.
class RadioGroupItem
    : public Pressable
    , public AccessibleControl
{
    Q_OBJECT
public:
    template<typename T>
    RadioGroupItem(T value, const QString &label, QWidget *parent = nullptr)
        : RadioGroupItem(QVariant::fromValue(std::move(value)), label, parent, 0)
    {
    }

    RadioGroupItem &caption(const std::optional<QString> &text);

    bool isSelected() const;
    // Disabled itself or in a disabled group.
    bool isItemDisabled() const;
    RadioGroupBase *group() const { return owner; }
    QVariant itemValue() const { return value; }
    Text *labelView() const { return labelText; }
    Text *captionView() const { return captionText; }
    QRectF circleRect() const;

    QAccessible::Role accessibleRole() const override { return QAccessible::RadioButton; }
    QAccessible::State accessibleState() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;
    void refreshStyle() override;

private:
    RadioGroupItem(QVariant value, const QString &label, QWidget *parent, int);
    void findGroup();
    void choose();

    QVariant value;
    Text *labelText;
    Text *captionText = nullptr;
    QPointer<RadioGroupBase> owner;
    QMetaObject::Connection ownerConnection;
};

} // namespace HUI
