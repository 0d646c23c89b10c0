#pragma once

#include "HaldenKit/Components/Binding.h"
#include "HaldenKit/Theme/ThemedWidget.h"

#include <optional>

class QHBoxLayout;

namespace HUI {

// A strip of tabs from the leading edge over an unbroken rule in borderColor.default. The
// caller marks its selected tab with TabNavLink::selected and changes it in the tabs' actions;
// the index binding is the caller's and the strip never reads it. Reads as one element,
// "Navigation" unless named.
class TabNav : public ThemedWidget
{
    Q_OBJECT
public:
    TabNav(Binding<int> selectedIndex, std::optional<QString> ariaLabel, QWidget *parent = nullptr);

    TabNav &addWidget(QWidget *tab);

    Binding<int> selectedIndex() const { return index; }
    QString accessibleLabel() const { return label.value_or(QStringLiteral("Navigation")); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void themeChanged() override;

private:
    Binding<int> index;
    std::optional<QString> label;
    QHBoxLayout *row;
};

} // namespace HUI
