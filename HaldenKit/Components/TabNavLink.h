#pragma once

#include "HaldenKit/Components/AccessibleControl.h"
#include "HaldenKit/Components/Pressable.h"

#include <optional>

class QHBoxLayout;

namespace HUI {

class CounterLabel;
class Text;

// One tab of a TabNav: label, optional leading visual and counter. Selected, it fills with
// bgColor.default and draws a thin outline with rounded top corners; pressing it runs the
// action and changes nothing by itself. Reads as a page tab named "label (counter)".
class TabNavLink
    : public Pressable
    , public AccessibleControl
{
    Q_OBJECT
public:
    TabNavLink(const QString &label, std::function<void()> action, QWidget *parent = nullptr);

    TabNavLink &selected(bool on = true);
    // Takes ownership; a second call replaces (and deletes) the first.
    TabNavLink &leadingVisual(QWidget *visual);
    TabNavLink &counter(qint64 count);
    TabNavLink &counter(const QString &count);

    bool isSelected() const { return selectedFlag; }
    std::optional<QString> counterText() const { return count; }
    QString label() const;
    Text *labelText() const { return text; }
    CounterLabel *counterLabel() const { return badge; }
    QString accessibleName() const;

    QAccessible::Role accessibleRole() const override { return QAccessible::PageTab; }
    QAccessible::State accessibleState() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void refreshStyle() override;

private:
    QHBoxLayout *row;
    Text *text;
    QWidget *visual = nullptr;
    CounterLabel *badge = nullptr;
    std::optional<QString> count;
    bool selectedFlag = false;
};

} // namespace HUI
