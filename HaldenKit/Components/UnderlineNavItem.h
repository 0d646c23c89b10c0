#pragma once

#include "HaldenKit/Components/AccessibleControl.h"
#include "HaldenKit/Components/Pressable.h"

#include <optional>

class QHBoxLayout;

namespace HUI {

class CounterLabel;
class Text;
class UnderlineNav;
class UnderlineNavLoadingCounter;

// One tab of an UnderlineNav: optional leading visual, the label (semibold while current, as
// wide as its semibold form either way so neighbours never move) and an optional count. The
// caller marks the current item; pressing runs onSelect and changes nothing by itself.
class UnderlineNavItem
    : public Pressable
    , public AccessibleControl
{
    Q_OBJECT
public:
    explicit UnderlineNavItem(const QString &label, QWidget *parent = nullptr);

    UnderlineNavItem &ariaCurrent(bool current);
    UnderlineNavItem &counter(qint64 count);
    // Takes ownership; a second call replaces (and deletes) the first.
    UnderlineNavItem &leadingVisual(QWidget *visual);
    UnderlineNavItem &onSelect(std::function<void()> action);

    QString label() const;
    bool isCurrent() const { return current; }
    std::optional<qint64> counterValue() const { return count; }
    bool showsUnderline() const { return current || isHovered(); }
    Color underlineColor() const;
    Text *labelText() const { return text; }
    CounterLabel *counterLabel() const { return badge; }
    UnderlineNavLoadingCounter *loadingCounter() const { return placeholder; }

    QAccessible::Role accessibleRole() const override { return QAccessible::PageTab; }
    QAccessible::State accessibleState() const override;

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void refreshStyle() override;

private:
    void attach();
    void placeCounter();

    QHBoxLayout *row;
    Text *text;
    QWidget *visual = nullptr;
    CounterLabel *badge = nullptr;
    UnderlineNavLoadingCounter *placeholder = nullptr;
    UnderlineNav *nav = nullptr;
    std::function<void()> selectAction;
    std::optional<qint64> count;
    bool current = false;
};

} // namespace HUI
