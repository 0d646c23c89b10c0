#pragma once

#include "HaldenKit/Components/AccessibleControl.h"
#include "HaldenKit/Components/ButtonStyle.h"
#include "HaldenKit/Theme/ThemeClient.h"

#include <QWidget>

#include <optional>

class QHBoxLayout;

namespace HUI {

class ActionBarDivider;

enum class ActionBarGap { none, condensed };
double value(ActionBarGap gap, const Theme &theme);
// The separator's height for a bar size: the control height less a spacing step each side.
double actionBarDividerHeight(const Theme &theme, ButtonSize size);

// A tool bar row of actions from the leading edge, 8 px apart (condensed) or touching, inset
// 16 px unless flush. Assistive technology sees a tool bar named by ariaLabel.
class ActionBar
    : public QWidget
    , public ThemeClient
    , public AccessibleControl
{
    Q_OBJECT
public:
    using Divider = ActionBarDivider;

    explicit ActionBar(const QString &ariaLabel, QWidget *parent = nullptr);
    // ariaLabelledBy is kept; the bar's name then stays empty.
    static ActionBar *labelledBy(const QString &ariaLabelledBy, QWidget *parent = nullptr);

    using QWidget::size;
    ActionBar &size(ButtonSize size);
    ActionBar &gap(ActionBarGap gap);
    ActionBar &flush(bool flush = true);
    ActionBar &addItem(QWidget *item);

    ButtonSize barSize() const { return sizeCase; }
    std::optional<QString> ariaLabelledBy() const { return labelledByName; }
    // The size of the nearest bar above widget, medium outside any bar.
    static ButtonSize sizeFor(const QWidget *widget);
    QAccessible::Role accessibleRole() const override { return QAccessible::ToolBar; }

protected:
    void themeChanged() override;

private:
    void relayout();

    QHBoxLayout *row;
    ButtonSize sizeCase = ButtonSize::medium;
    ActionBarGap gapCase = ActionBarGap::condensed;
    bool flushEdges = false;
    std::optional<QString> labelledByName;
};

// A vertical 1 px separator whose height follows the bar's size.
// Qt cannot hide a widget from assistive technology: it is a separator there.
class ActionBarDivider
    : public QWidget
    , public ThemeClient
    , public AccessibleControl
{
    Q_OBJECT
public:
    explicit ActionBarDivider(QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QAccessible::Role accessibleRole() const override { return QAccessible::Separator; }

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace HUI
