#include "GalleryWindowFixture.h"

#include <QClipboard>

#include <optional>

// Readable parameters in test names and failures.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << text.toStdString();
}

namespace {

using gallery_session::forEachAccessible;

struct Focused
{
    AtspiRole role = ATSPI_ROLE_INVALID;
    QString name;
};

// The widget holding the keyboard focus, as assistive technology sees it.
Focused focusedAccessible(qint64 pid)
{
    Focused focused;
    forEachAccessible(pid, [&focused](AtspiAccessible *node) {
        AtspiStateSet *states = atspi_accessible_get_state_set(node);
        // The last focused node in tree order: a combo box keeps reporting focus after the
        // focus moved on.
        if (atspi_state_set_contains(states, ATSPI_STATE_FOCUSED)) {
            focused.role = atspi_accessible_get_role(node, nullptr);
            gchar *name = atspi_accessible_get_name(node, nullptr);
            focused.name = QString::fromUtf8(name ? name : "");
            g_free(name);
        }
        g_object_unref(states);
    });
    return focused;
}

class DiagnosticsBoardWindow
    : public gallery_session::GalleryWindowFixture
    , public ::testing::WithParamInterface<QString>
{
protected:
    // By role, or by the accessible name a screen reader announces.
    ::testing::AssertionResult focusBecomes(std::optional<AtspiRole> role, const QString &name = {})
    {
        Focused last;
        if (waitUntil([&] {
                last = focusedAccessible(gallery.processId());
                return (!role || last.role == *role) && (name.isEmpty() || last.name == name);
            })) {
            return ::testing::AssertionSuccess();
        }
        gchar *roleName = atspi_role_get_name(last.role);
        ::testing::AssertionResult failure = ::testing::AssertionFailure()
            << "focus on " << (roleName ? roleName : "?") << " \"" << last.name.toStdString()
            << "\"";
        g_free(roleName);
        return failure;
    }

    bool keys(const QStringList &names)
    {
        QStringList args {QStringLiteral("key"), QStringLiteral("--window"), window};
        return DesktopTools::xdotool(args + names);
    }
};

// Keyboard only: the chooser takes the focus first, Tab reaches "Run Color Tests", Space runs
// the tests, Tab reaches the log, and Ctrl+A, Ctrl+C copy the whole run.
TEST_P(DiagnosticsBoardWindow, RunsFromTheKeyboardAndCopiesTheLog)
{
    ASSERT_NO_FATAL_FAILURE(
        start({QStringLiteral("--diagnostics"), QStringLiteral("--theme"), GetParam()}));
    ASSERT_TRUE(focusBecomes(ATSPI_ROLE_COMBO_BOX));
    ASSERT_TRUE(keys({QStringLiteral("Tab")}));
    ASSERT_TRUE(focusBecomes(std::nullopt, QStringLiteral("Run Color Tests")));
    QGuiApplication::clipboard()->clear();
    ASSERT_TRUE(keys({QStringLiteral("space"), QStringLiteral("Tab")}));
    ASSERT_TRUE(focusBecomes(std::nullopt, QStringLiteral("Test log")));
    ASSERT_TRUE(keys({QStringLiteral("ctrl+a"), QStringLiteral("ctrl+c")}));
    QString copied;
    ASSERT_TRUE(waitUntil([&] {
        copied = QGuiApplication::clipboard()->text();
        return copied.endsWith(QStringLiteral("✅ Tests complete!"));
    })) << copied.toStdString();
    EXPECT_TRUE(copied.startsWith(QStringLiteral("Starting tests...\n")));
    EXPECT_EQ(copied.count(QStringLiteral("\nTesting: ")), 8);
    EXPECT_TRUE(copied.contains(QStringLiteral(
        "  SHAPE: ✅ PASS 2. QColor(Qt::white) [shape] - Expected: #FFFFFF, Actual: #FFFFFF, "
        "Distance: 0.00")));
    // Back on the button, so the picture shows the board at rest after its run.
    ASSERT_TRUE(keys({QStringLiteral("shift+Tab")}));
    ASSERT_TRUE(focusBecomes(std::nullopt, QStringLiteral("Run Color Tests")));
    screenshot(QStringLiteral(SCREENSHOT_DIR), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Themes, DiagnosticsBoardWindow,
    ::testing::Values(QStringLiteral("light"), QStringLiteral("dark.dimmed")),
    [](const ::testing::TestParamInfo<QString> &info) {
        return info.param == QLatin1String("light") ? std::string("light")
                                                    : std::string("dark_dimmed");
    });

} // namespace
