#pragma once

#include "HaldenKit/Components/AccessibleControl.h"
#include "HaldenKit/Components/Binding.h"
#include "HaldenKit/Components/Pressable.h"
#include "HaldenKit/Theme/ThemeClient.h"

#include <QWidget>

#include <optional>

class QHBoxLayout;
class QVariantAnimation;

namespace HUI {

class Spinner;
class Text;

enum class ToggleSwitchSize { small, medium };
enum class StatusLabelPosition { start, end };

struct ToggleSwitchMetrics
{
    double width, height, iconSize;
};
ToggleSwitchMetrics toggleSwitchMetrics(ToggleSwitchSize size);

// Colours of the four visible states; accepting = enabled and not loading.
struct ToggleSwitchColors
{
    Color trackBackground, trackBorder, knobBackground, knobBorder;
    std::optional<Color> lineIcon, circleIcon;
    Color statusText;
};
ToggleSwitchColors toggleSwitchColors(const Theme &theme, bool isAccepting, bool isOn);

// The track and knob of a ToggleSwitch: the part that takes clicks, the Tab stop (Space
// toggles) and, to assistive technology, a checkable button valued "On" or "Off".
class ToggleSwitchTrack
    : public Pressable
    , public AccessibleControl
{
    Q_OBJECT
public:
    ToggleSwitchTrack(Binding<bool> isOn, QWidget *parent = nullptr);

    void setSwitchSize(ToggleSwitchSize size);
    void setLoading(bool loading);
    bool isOn() const { return value.get(); }
    bool acceptsInteraction() const { return isEnabled() && !loading; }
    bool isLoading() const { return loading; }
    ToggleSwitchColors colors() const;
    // 0 with the knob on the left half, 1 on the right; moves over 0.08 s.
    double knobPosition() const { return knob; }
    QVariantAnimation *animation() const { return slide; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
    QAccessible::State accessibleState() const override;
    QString accessibleValue() const override;

signals:
    void valueShown();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void toggle();
    void follow();

    Binding<bool> value;
    ToggleSwitchSize sizeCase = ToggleSwitchSize::medium;
    bool loading = false;
    double knob = 0;
    QVariantAnimation *slide;
};

// The on/off switch with its status label ("On"/"Off" before the switch by default).
//
//     auto *sounds = new HUI::ToggleSwitch(settings.playSounds);
//     sounds->size(HUI::ToggleSwitchSize::small).statusLabelPosition(HUI::StatusLabelPosition::end);
//
// A click or Space flips the caller's value; while loading or disabled it ignores input.
class ToggleSwitch
    : public QWidget
    , public ThemeClient
{
    Q_OBJECT
public:
    explicit ToggleSwitch(Binding<bool> isOn, QWidget *parent = nullptr);

    using QWidget::size;
    ToggleSwitch &size(ToggleSwitchSize size);
    ToggleSwitch &loading(bool loading);
    ToggleSwitch &statusLabelPosition(StatusLabelPosition position);
    ToggleSwitch &statusLabels(const QString &on, const QString &off);

    ToggleSwitchTrack *track() const { return switchTrack; }
    Text *statusLabel() const { return label; }
    // Shown first in the row while loading, silent to assistive technology.
    Spinner *loadingSpinner() const { return spinner; }

protected:
    void changeEvent(QEvent *event) override;
    void themeChanged() override;

private:
    void refresh();

    Binding<bool> value;
    QHBoxLayout *row;
    ToggleSwitchTrack *switchTrack;
    Text *label;
    Spinner *spinner;
    ToggleSwitchSize sizeCase = ToggleSwitchSize::medium;
    StatusLabelPosition position = StatusLabelPosition::start;
    QString onLabel = QStringLiteral("On");
    QString offLabel = QStringLiteral("Off");
};

} // namespace HUI
