#pragma once

#include "HaldenKit/Components/AccessibleControl.h"
#include "HaldenKit/Components/ButtonStyle.h"
#include "HaldenKit/Components/LinkLabelRow.h"
#include "HaldenKit/Components/Pressable.h"
#include "HaldenKit/Theme/Color.h"
#include "HaldenKit/Theme/TypographyToken.h"

namespace HUI {

class Text;

enum class LinkButtonUnderline { always, onHover, none };

struct LinkButtonMetrics
{
    double spacing;
    TypographyToken font;
};
LinkButtonMetrics linkButtonMetrics(const Theme &theme, ButtonSize size);

struct LinkButtonStyle
{
    Color color;
    bool underline = false;
};
// Disabled wins: fgColor.disabled and no underline whatever the policy and hover.
LinkButtonStyle linkButtonStyle(
    const Theme &theme, bool enabled, LinkButtonUnderline underline, bool hovered);

// A button drawn as a link: fgColor.link text in one of the button sizes, the caller's
// underline policy, the disabled look when it or an ancestor is disabled. Unlike Link it keeps
// the arrow cursor and only what it draws takes clicks and hover (not the gaps).
class LinkButton
    : public Pressable
    , public AccessibleControl
{
    Q_OBJECT
public:
    LinkButton(const QString &label, std::function<void()> action, QWidget *parent = nullptr);

    using QWidget::size;
    LinkButton &size(ButtonSize size);
    LinkButton &underline(LinkButtonUnderline policy);
    // The button takes ownership; a second call replaces (and deletes) the first.
    LinkButton &leadingVisual(QWidget *visual);
    LinkButton &trailingVisual(QWidget *visual);

    QString label() const;
    ButtonSize buttonSize() const { return sizeCase; }
    LinkButtonUnderline underlinePolicy() const { return policy; }
    LinkButtonStyle style() const;
    Text *labelText() const { return parts.label(); }

    QAccessible::Role accessibleRole() const override { return QAccessible::Link; }

protected:
    void refreshStyle() override;
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    void updateHitArea();

    LinkLabelRow parts;
    ButtonSize sizeCase = ButtonSize::medium;
    LinkButtonUnderline policy = LinkButtonUnderline::onHover;
};

} // namespace HUI
