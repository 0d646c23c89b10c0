#include "HaldenKit/Components/AccessibleControl.h"
#include "HaldenKit/Components/Pressable.h"

#include <QAccessible>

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
    Switch() : AccessibleControl(this) {}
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
