#include "HaldenKit/Components/AccessibleControl.h"
#include "HaldenKit/Components/AccessibleRole.h"
#include "HaldenKit/Components/Pressable.h"

#include <QAccessible>
#include <QWidget>

#include <optional>

#include <gtest/gtest.h>

using namespace HUI;

namespace {

// A screen reader that is already listening asks for a widget's interface as soon as it is
// made; this asks while the Pressable base is all there is of the control.
class AskedEarly : public Pressable
{
public:
    AskedEarly() : Pressable({}) { early = QAccessible::queryAccessibleInterface(this); }
    QAccessibleInterface *early = nullptr;
};

class Switch
    : public AskedEarly
    , public AccessibleControl
{
public:
    Switch() : AccessibleControl(this) { }
    QAccessible::Role accessibleRole() const override { return QAccessible::CheckBox; }
    QAccessible::State accessibleState() const override
    {
        QAccessible::State state;
        state.checkable = true;
        state.checked = on;
        return state;
    }
    QString accessibleLabel() const override { return QStringLiteral("Wi-Fi"); }
    bool on = true;
};

} // namespace

TEST(AccessibleControl, AnInterfaceMadeWhileTheControlWasBeingBuiltAnswersForTheWholeControl)
{
    Switch control;
    ASSERT_NE(control.early, nullptr);
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(&control);
    EXPECT_EQ(face->role(), QAccessible::CheckBox);
    EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("Wi-Fi"));
    EXPECT_TRUE(face->state().checked);
    control.on = false;
    EXPECT_FALSE(face->state().checked);
}

// A Pressable is a Button to a screen reader however it was made, unless given another role.
TEST(AccessibleControl, APressableIsAButtonUnlessGivenAnotherRole)
{
    QWidget window;
    struct Case
    {
        const char *name;
        QWidget *parent;
        std::optional<QAccessible::Role> role;
        QAccessible::Role expected;
    };
    const Case cases[] = {
        {"made without a parent", nullptr, std::nullopt, QAccessible::Button},
        {"made inside a window", &window, std::nullopt, QAccessible::Button},
        {"given a role", nullptr, QAccessible::Link, QAccessible::Link},
        {"given a role inside a window", &window, QAccessible::Link, QAccessible::Link},
    };
    for (const Case &c : cases) {
        auto *pressable = new Pressable({}, c.parent);
        if (c.role) {
            setAccessibleRole(pressable, *c.role);
        }
        // Moved into the window afterwards, as a row added to a list is.
        pressable->setParent(&window);
        EXPECT_EQ(accessibleRole(pressable), c.expected) << c.name;
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(pressable);
        ASSERT_NE(face, nullptr) << c.name;
        EXPECT_EQ(face->role(), c.expected) << c.name;
    }
    QWidget plain;
    EXPECT_EQ(accessibleRole(&plain), QAccessible::Client);
}
