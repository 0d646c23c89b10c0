#pragma once

#include "HaldenKit/Components/Binding.h"
#include "HaldenKit/Theme/ThemedWidget.h"

#include <QVariant>

#include <functional>
#include <optional>

class QHBoxLayout;

namespace HUI {

// A selection of any type behind a QVariant. A value of another type is never equal and is
// never written: the types are compared first, because QVariant's == converts numbers.
struct SubNavSelectionBinding
{
    std::function<QVariant()> getValue;
    std::function<void(const QVariant &)> setValue;
    std::function<bool(const QVariant &)> isEqual;
    // Runs callback after every write until context is gone.
    std::function<void(QObject *context, std::function<void()> callback)> observe;

    void update(const QVariant &value) const { setValue(value); }

    template<typename T>
    static SubNavSelectionBinding of(Binding<T> selection)
    {
        const QMetaType type = QMetaType::fromType<T>();
        return {
            [selection] { return QVariant::fromValue(selection.get()); },
            [selection, type](const QVariant &value) {
                if (value.metaType() == type) {
                    selection.set(value.value<T>());
                }
            },
            [selection, type](const QVariant &value) {
                return value.metaType() == type && value.value<T>() == selection.get();
            },
            [selection](QObject *context, std::function<void()> callback) {
                selection.observe(context, std::move(callback));
            },
        };
    }
};

enum class SubNavLinkPosition { first, middle, last, only };
// By order among count links; negative or out-of-range input counts as a middle link.
SubNavLinkPosition subNavLinkPosition(int index, int count);

// A strip of joined links that switch the caller's selection, then a flexible gap and an
// optional trailing area for actions. Links find the strip above them; other widgets may
// stand between them. Reads as one element, "Navigation" unless named.
//
//     auto *bar = new HUI::SubNav(HUI::Binding<int>(0));
//     bar->addWidget(new HUI::SubNavLink(tr("Open"), 0)).addWidget(new
//     HUI::SubNavLink(tr("Closed"), 1));
class SubNav : public ThemedWidget
{
    Q_OBJECT
public:
    template<typename T>
    explicit SubNav(Binding<T> selection, QWidget *parent = nullptr)
        : SubNav(SubNavSelectionBinding::of(std::move(selection)), parent)
    {
    }
    explicit SubNav(SubNavSelectionBinding selection, QWidget *parent = nullptr);

    SubNav &addWidget(QWidget *widget);
    // Replaces (and deletes) earlier actions.
    SubNav &actions(QWidget *actions);
    SubNav &ariaLabel(const QString &label);

    const SubNavSelectionBinding &selection() const { return binding; }
    QString accessibleLabel() const { return label.value_or(QStringLiteral("Navigation")); }
    QWidget *actionsWidget() const { return actionArea; }

    // The nearest strip above widget, or none.
    static SubNav *nearest(const QWidget *widget);

signals:
    void selectionChanged();

private:
    void placeLinks();

    SubNavSelectionBinding binding;
    QHBoxLayout *links;
    QHBoxLayout *row;
    QWidget *actionArea = nullptr;
    std::optional<QString> label;
};

} // namespace HUI
