#pragma once

#include "HaldenKit/Components/AccessibleControl.h"
#include "HaldenKit/Components/LinkLabelRow.h"
#include "HaldenKit/Components/Pressable.h"
#include "HaldenKit/Theme/Color.h"

namespace HUI {

class Text;

struct LinkStyle
{
    Color text;
    Color visual;
    bool underline = false;
};
// Muted wins over inline and hover for the underline; a plain link is fgColor.accent, never
// fgColor.link.
LinkStyle linkStyle(const Theme &theme, bool muted, bool isInline, bool hovered);

// Clickable text in the manner of a hyperlink, with optional leading and trailing visuals. It
// runs its action and opens nothing itself (HUI::openLink for URLs). The whole rectangle,
// the gaps between visuals and text included, takes clicks; the pointing hand shows over it.
//
//     auto *more = new HUI::Link(tr("Learn more"), [] { HUI::openLink(helpUrl); });
//     more->muted().trailingVisual(new HUI::Icon(HUI::Icon::chevronDown()));
class Link
    : public Pressable
    , public AccessibleControl
{
    Q_OBJECT
public:
    Link(const QString &label, std::function<void()> action, QWidget *parent = nullptr);

    Link &muted(bool on = true);
    Link &inline_(bool on = true);
    // The link takes ownership; a second call replaces (and deletes) the first.
    Link &leadingVisual(QWidget *visual);
    Link &trailingVisual(QWidget *visual);
    void setLabel(const QString &label);

    QString label() const;
    bool isMuted() const { return mutedForm; }
    bool isInline() const { return inlineForm; }
    LinkStyle style() const;
    Text *labelText() const { return parts.label(); }
    QWidget *leading() const { return parts.leading(); }
    QWidget *trailing() const { return parts.trailing(); }

    QAccessible::Role accessibleRole() const override { return QAccessible::Link; }

protected:
    void refreshStyle() override;
    void paintEvent(QPaintEvent *event) override;

private:
    LinkLabelRow parts;
    bool mutedForm = false;
    bool inlineForm = false;
};

} // namespace HUI
