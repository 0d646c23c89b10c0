/*
 * Hands a text style down a widget tree by walking the children recursively. A widget property
 * marks the nested scopes, and the walk stops at them so that their own style holds for what lies
 * inside. Windows are skipped too, since a dialog is a child object but not part of the
 * surrounding text.
 */
#include "HaldenKit/Components/TextScope.h"

#include "HaldenKit/Components/Icon.h"

#include <QVariant>

namespace HUI {

namespace {

constexpr const char *scopeProperty = "huiTextScope";

void walk(QWidget *widget, const InheritedTextStyle &style)
{
    for (QObject *object : widget->children()) {
        auto *child = qobject_cast<QWidget *>(object);
        if (child == nullptr || child->isWindow() || child->property(scopeProperty).toBool()) {
            continue;
        }
        if (qobject_cast<Text *>(child) != nullptr || qobject_cast<Icon *>(child) != nullptr) {
            applyInheritedTextStyle(child, style);
            // A Text or Icon ends the branch; its own children are not visited.
            continue;
        }
        walk(child, style);
    }
}

} // namespace

InheritedTextStyle textStyle(
    std::optional<QFont> font, std::optional<Color> color, std::optional<FontWeight> weight)
{
    InheritedTextStyle style;
    style.font = std::move(font);
    style.color = color;
    style.weight = weight;
    return style;
}

QFont tokenFont(const TypographyToken &token)
{
    return uiFont(token.size, token.weight, token.design);
}

void markTextScope(QWidget *widget)
{
    widget->setProperty(scopeProperty, true);
}

void passTextStyleDown(QWidget *scope, const InheritedTextStyle &style)
{
    // Plain direct children are styled first, then walk goes through the same children for the
    // Text and Icon widgets at any depth. The mark on scope itself is not tested, so a marked
    // scope can still pass its style down.
    for (QObject *object : scope->children()) {
        auto *child = qobject_cast<QWidget *>(object);
        if (child != nullptr && !child->isWindow() && !child->property(scopeProperty).toBool()
            && qobject_cast<Text *>(child) == nullptr && qobject_cast<Icon *>(child) == nullptr) {
            applyInheritedTextStyle(child, style);
        }
    }
    walk(scope, style);
}

} // namespace HUI
