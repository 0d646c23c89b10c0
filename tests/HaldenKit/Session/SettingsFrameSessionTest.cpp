#include "GalleryWindowFixture.h"

namespace {

using gallery_session::forEachAccessible;

struct Row
{
    QString name;
    bool checked = false;
    bool focused = false;
};

[[maybe_unused]] bool operator==(const Row &a, const Row &b)
{
    return a.name == b.name && a.checked == b.checked && a.focused == b.focused;
}

// The gallery window's buttons as assistive technology sees them, top to bottom.
QList<Row> accessibleRows(qint64 pid)
{
    QList<Row> rows;
    forEachAccessible(pid, [&rows](AtspiAccessible *node) {
        const AtspiRole role = atspi_accessible_get_role(node, nullptr);
        if (role != ATSPI_ROLE_PUSH_BUTTON && role != ATSPI_ROLE_TOGGLE_BUTTON
            && role != ATSPI_ROLE_LIST_ITEM) {
            return;
        }
        Row row;
        gchar *name = atspi_accessible_get_name(node, nullptr);
        row.name = QString::fromUtf8(name ? name : "");
        g_free(name);
        AtspiStateSet *states = atspi_accessible_get_state_set(node);
        row.checked = atspi_state_set_contains(states, ATSPI_STATE_CHECKED)
            || atspi_state_set_contains(states, ATSPI_STATE_PRESSED)
            || atspi_state_set_contains(states, ATSPI_STATE_SELECTED);
        row.focused = atspi_state_set_contains(states, ATSPI_STATE_FOCUSED);
        g_object_unref(states);
        rows << row;
    });
    return rows;
}

class SettingsFrameWindow : public gallery_session::GalleryWindowFixture
{
protected:
    void start(const QString &theme)
    {
        ASSERT_NO_FATAL_FAILURE(GalleryWindowFixture::start({QStringLiteral("--page"),
            QStringLiteral("settings-frame"), QStringLiteral("--theme"), theme}));
        ASSERT_TRUE(waitUntil([&] { return accessibleRows(gallery.processId()).size() >= 8; }))
            << "the rows never reached the accessibility bus";
    }

    void screenshot(const QString &name) const
    {
        GalleryWindowFixture::screenshot(QStringLiteral(SCREENSHOT_DIR), name);
    }

    // Waits until the rows over the accessibility bus show focus and selection as expected.
    ::testing::AssertionResult rowsBecome(int focused, int checked)
    {
        QList<Row> last;
        const bool reached = waitUntil([&] {
            last.clear();
            for (const Row &row : accessibleRows(gallery.processId())) {
                if (sections.contains(row.name)) {
                    last << row;
                }
            }
            if (last.size() != sections.size()) {
                return false;
            }
            for (int i = 0; i < last.size(); ++i) {
                if (last[i].focused != (i == focused) || last[i].checked != (i == checked)) {
                    return false;
                }
            }
            return true;
        });
        if (reached) {
            return ::testing::AssertionSuccess();
        }
        QStringList seen;
        for (const Row &row : last) {
            seen << QStringLiteral("%1%2%3").arg(
                row.name, row.focused ? "[focus]" : "", row.checked ? "[checked]" : "");
        }
        return ::testing::AssertionFailure() << "rows: " << seen.join(", ").toStdString();
    }

    // Through XTest, as from the keyboard: the focused window gets them. (xdotool's --window
    // form sends synthetic events instead.)
    static bool keys(const QStringList &names)
    {
        return DesktopTools::xdotool(QStringList {QStringLiteral("key")} + names);
    }

    const QStringList sections {QStringLiteral("General"), QStringLiteral("Dictation"),
        QStringLiteral("AI Shortcuts"), QStringLiteral("Snippets"), QStringLiteral("Hot Keys"),
        QStringLiteral("Appearance"), QStringLiteral("History"), QStringLiteral("About")};
};

TEST_F(SettingsFrameWindow, RowsReachAssistiveTechnologyAndTheTitleBarDragsTheWindow)
{
    ASSERT_NO_FATAL_FAILURE(start(QStringLiteral("light")));
    const QRect frame = geometry();
    EXPECT_EQ(frame.size(), QSize(900, 800));
    EXPECT_TRUE(rowsBecome(-1, 0)) << "at rest: General selected, nothing focused";
    screenshot(QStringLiteral("rest"));

    // The empty title bar, well right of the window buttons and the title.
    const QPoint grip = frame.topLeft() + QPoint(600, 20);
    const QStringList drag {QStringLiteral("mousemove"), QString::number(grip.x()),
        QString::number(grip.y()), QStringLiteral("mousedown"), QStringLiteral("1"),
        // A hand's pace: the window manager takes the pointer over after the press.
        QStringLiteral("sleep"), QStringLiteral("0.3"), QStringLiteral("mousemove"),
        QString::number(grip.x() + 60), QString::number(grip.y() + 40), QStringLiteral("sleep"),
        QStringLiteral("0.2"), QStringLiteral("mousemove"), QString::number(grip.x() + 120),
        QString::number(grip.y() + 80), QStringLiteral("sleep"), QStringLiteral("0.2"),
        QStringLiteral("mouseup"), QStringLiteral("1")};
    ASSERT_TRUE(DesktopTools::xdotool(drag));
    EXPECT_TRUE(waitUntil([&] { return geometry().topLeft() != frame.topLeft(); }))
        << "dragging the title bar did not move the window";
}

// Tab enters the sidebar at the selected row, the arrows move only the focus (with its ring),
// Return selects the focused row.
TEST_F(SettingsFrameWindow, TabAndArrowsMoveTheFocusAndReturnSelects)
{
    ASSERT_NO_FATAL_FAILURE(start(QStringLiteral("light")));
    ASSERT_TRUE(rowsBecome(-1, 0));
    ASSERT_TRUE(keys({QStringLiteral("Tab")}));
    EXPECT_TRUE(rowsBecome(0, 0)) << "after Tab";
    ASSERT_TRUE(keys({QStringLiteral("Down"), QStringLiteral("Down")}));
    EXPECT_TRUE(rowsBecome(2, 0)) << "after Tab, Down, Down";
    screenshot(QStringLiteral("focused"));
    ASSERT_TRUE(keys({QStringLiteral("Return")}));
    EXPECT_TRUE(rowsBecome(2, 2)) << "after Return";
    screenshot(QStringLiteral("after-return"));
}

TEST_F(SettingsFrameWindow, DarkThemeScreenshot)
{
    ASSERT_NO_FATAL_FAILURE(start(QStringLiteral("dark")));
    EXPECT_TRUE(rowsBecome(-1, 0));
    screenshot(QStringLiteral("dark"));
}

} // namespace
