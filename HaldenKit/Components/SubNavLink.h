#pragma once

#include "HaldenKit/Components/AccessibleControl.h"
#include "HaldenKit/Components/Pressable.h"
#include "HaldenKit/Components/SubNav.h"

#include <QPainterPath>
#include <QVariant>

namespace HUI {

class SubNav;

struct SubNavLinkColors
{
    Color text;
    Color background;
    Color border;
};
SubNavLinkColors subNavLinkColors(const Theme &theme, bool selected, bool hovered);
// The outline of a link in rect: the only link is one rounded rectangle; the first is rounded
// on its leading corners and closes its trailing edge (the separator to the next); a middle
// link draws top, bottom and a trailing separator; the last is rounded on its trailing corners.
// Neither of the last two draws a leading edge: the link before drew it.
QPainterPath subNavLinkBorderPath(
    SubNavLinkPosition position, const QRectF &rect, double radius, double borderWidth);

// One link of a SubNav: pressing it writes its tag into the strip's selection, then runs its
// action. Selected while the selection equals its tag; outside a strip it only runs the action.
class SubNavLink
    : public Pressable
    , public AccessibleControl
{
    Q_OBJECT
public:
    template<typename T>
    SubNavLink(const QString &label, const T &tag, std::function<void()> action = {},
        QWidget *parent = nullptr)
        : SubNavLink(label, QVariant::fromValue(tag), std::move(action), parent)
    {
    }
    SubNavLink(const QString &label, const QVariant &tag, std::function<void()> action = {},
        QWidget *parent = nullptr);

    QString label() const { return text; }
    QVariant tag() const { return value; }
    bool isSelected() const;
    SubNavLinkPosition position() const { return place; }
    void setPosition(SubNavLinkPosition position);
    SubNavLinkColors colors() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    QAccessible::Role accessibleRole() const override { return QAccessible::Link; }
    QAccessible::State accessibleState() const override;

    static constexpr int minHeight = 34;

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void themeChanged() override;

private:
    void handleAction();
    void attach();

    QString text;
    QVariant value;
    std::function<void()> onPress;
    SubNav *bar = nullptr;
    SubNavLinkPosition place = SubNavLinkPosition::only;
};

} // namespace HUI
