#include "app/settings/DesktopFacilitiesSection.h"
#include "app/settings/AttentionNotice.h"

#include "HaldenKit/Components/Text.h"
#include "platform/desktop/NullDesktopBackend.h"

#include <QAccessible>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// A desktop whose facilities answer what the test lists, and change when it says so.
class ListedFacilitiesBackend : public NullDesktopBackend
{
public:
    ListedFacilitiesBackend() : NullDesktopBackend(QStringLiteral("unused")) { }
    std::vector<FacilityStatus> facilities() const override { return listed; }
    std::vector<FacilityStatus> listed;
};

QStringList shownNotices(const QWidget &section)
{
    QStringList out;
    for (const AttentionNotice *notice : section.findChildren<AttentionNotice *>()) {
        if (notice->isVisibleTo(section.window())) {
            out << notice->message();
        }
    }
    return out;
}

} // namespace

// Settings > General: one notice per facility the desktop lacks, named and in the backend's
// words, none while all work (the section is then hidden), and a late answer followed.
TEST(DesktopFacilitiesSection, NamesEachMissingFacilityAndFollowsLateAnswers)
{
    ListedFacilitiesBackend backend;
    backend.listed = {{DesktopFacility::HotKeys, false, QStringLiteral("Bind the commands.")},
        {DesktopFacility::Paste, false, QStringLiteral("Press Ctrl+V to paste it.")},
        {DesktopFacility::Clipboard, true, QStringLiteral("Through XWayland.")},
        {DesktopFacility::Selection, false, QStringLiteral("Choose an X11 session.")},
        {DesktopFacility::Capture, false, QStringLiteral("Needs the desktop's permission.")}};
    QWidget pane;
    auto *column = new QVBoxLayout(&pane);
    auto *section = new DesktopFacilitiesSection(backend);
    column->addWidget(section);
    pane.show();
    const QStringList expected {QStringLiteral("Hot keys: Bind the commands."),
        QStringLiteral("Paste: Press Ctrl+V to paste it."),
        QStringLiteral("Selected text: Choose an X11 session."),
        QStringLiteral("Screen capture: Needs the desktop's permission.")};
    EXPECT_EQ(section->lines(), expected);
    EXPECT_EQ(shownNotices(*section), expected);
    EXPECT_TRUE(section->isVisible());
    // What a screen reader reads: the notice's words.
    const auto *words
        = section->findChildren<AttentionNotice *>().constFirst()->findChild<HUI::Text *>();
    ASSERT_NE(words, nullptr);
    QAccessibleInterface *face
        = QAccessible::queryAccessibleInterface(const_cast<HUI::Text *>(words));
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->text(QAccessible::Name), expected.first());

    // Everything works once the desktop says so: nothing is left to tell.
    for (FacilityStatus &status : backend.listed) {
        status.works = true;
    }
    emit backend.facilitiesChanged();
    EXPECT_TRUE(section->lines().isEmpty());
    EXPECT_FALSE(section->isVisible());

    // A facility lost later comes back into view.
    backend.listed[4].works = false;
    emit backend.facilitiesChanged();
    EXPECT_EQ(section->lines(),
        QStringList {QStringLiteral("Screen capture: Needs the desktop's permission.")});
    EXPECT_TRUE(section->isVisible());
    EXPECT_EQ(shownNotices(*section), section->lines());

    // Built where everything works, it never opens as a window of its own.
    ListedFacilitiesBackend working;
    DesktopFacilitiesSection alone(working);
    EXPECT_FALSE(alone.isVisible());
    EXPECT_TRUE(alone.isHidden());
}
