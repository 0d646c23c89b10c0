// Menus, selects, the select panel, dialogs and a tooltip in a real window of the private
// desktop session (the "overlays-live" gallery page): driven by xdotool's keys and pointer, read
// the way a screen reader reads them, over the accessibility bus. What the page's controls ran is
// the name of its "Log: …" label, which also serves as the marker that an earlier key did nothing.
#include "GalleryWindowFixture.h"

#include "tests/support/lib/TextFieldProcess.h"

#include <QColor>

namespace {

// One accessible object as a screen reader saw it, with the index of its parent in the walk.
struct Seen
{
    AtspiRole role = ATSPI_ROLE_INVALID;
    QString name;
    QString description;
    bool showing = false;
    bool focused = false;
    bool enabled = false;
    bool checked = false;
    QRect rect; // on the screen
    int parent = -1;
};

QString text(gchar *value)
{
    const QString result = QString::fromUtf8(value ? value : "");
    g_free(value);
    return result;
}

void visit(AtspiAccessible *node, int parent, int depth, QList<Seen> &seen)
{
    Seen s;
    s.parent = parent;
    s.role = atspi_accessible_get_role(node, nullptr);
    AtspiStateSet *states = atspi_accessible_get_state_set(node);
    s.showing = atspi_state_set_contains(states, ATSPI_STATE_SHOWING);
    s.focused = atspi_state_set_contains(states, ATSPI_STATE_FOCUSED);
    s.enabled = atspi_state_set_contains(states, ATSPI_STATE_ENABLED);
    s.checked = atspi_state_set_contains(states, ATSPI_STATE_CHECKED);
    g_object_unref(states);
    // What is hidden is skipped with all it holds: a screen reader would not read it either.
    if (!s.showing && s.role != ATSPI_ROLE_APPLICATION) {
        return;
    }
    s.name = text(atspi_accessible_get_name(node, nullptr));
    s.description = text(atspi_accessible_get_description(node, nullptr));
    if (AtspiComponent *component = atspi_accessible_get_component_iface(node)) {
        if (AtspiRect *r
            = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, nullptr)) {
            s.rect = QRect(r->x, r->y, r->width, r->height);
            g_free(r);
        }
        g_object_unref(component);
    }
    const int self = int(seen.size());
    seen << s;
    if (depth > 40) {
        return;
    }
    const gint count = atspi_accessible_get_child_count(node, nullptr);
    for (gint i = 0; i < count; ++i) {
        if (AtspiAccessible *child = atspi_accessible_get_child_at_index(node, i, nullptr)) {
            visit(child, self, depth + 1, seen);
            g_object_unref(child);
        }
    }
}

// The showing part of the accessible tree of the application with process id pid.
QList<Seen> walk(qint64 pid)
{
    QList<Seen> seen;
    gallery_session::withApplication(pid, [&](AtspiAccessible *app) { visit(app, -1, 0, seen); });
    return seen;
}

bool isInside(const QList<Seen> &all, int node, int ancestor)
{
    for (int at = node; at >= 0; at = all[at].parent) {
        if (at == ancestor) {
            return true;
        }
    }
    return false;
}

QString describe(const QList<Seen> &all, bool everything = false)
{
    QStringList lines;
    for (const Seen &s : all) {
        if (everything || (s.showing && !s.name.isEmpty())) {
            lines << QStringLiteral("%1 '%2'%3")
                         .arg(atspi_role_get_name(s.role), s.name,
                             s.focused ? QStringLiteral(" [focus]") : QString());
        }
    }
    return lines.join(QStringLiteral("; "));
}

class OverlaysWindow : public gallery_session::GalleryWindowFixture
{
protected:
    void SetUp() override
    {
        GalleryWindowFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        ASSERT_NO_FATAL_FAILURE(start({QStringLiteral("--page"), QStringLiteral("overlays-live"),
            QStringLiteral("--theme"), QStringLiteral("light")}));
        ASSERT_TRUE(waitUntil([&] { return find(ATSPI_ROLE_PUSH_BUTTON, "Actions").has_value(); }))
            << "the page never reached the accessibility bus: "
            << describe(walk(gallery.processId()), true).toStdString();
    }

    // ATSPI_ROLE_INVALID: any role.
    std::optional<Seen> find(AtspiRole role, const QString &name, bool showingOnly = true)
    {
        for (const Seen &s : walk(gallery.processId())) {
            if ((role == ATSPI_ROLE_INVALID || s.role == role) && s.name == name
                && (s.showing || !showingOnly)) {
                return s;
            }
        }
        return std::nullopt;
    }

    // The gallery's windows the screen shows: a context menu is one of its own.
    int shownWindows() const
    {
        return int(gallery_session::run(QStringLiteral("xdotool"),
            {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                QString::number(gallery.processId())})
                       .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                       .size());
    }

    // Waits until an object of that role and name is shown (or, with shown false, is gone).
    ::testing::AssertionResult becomes(AtspiRole role, const QString &name, bool shown = true,
        const std::function<bool(const Seen &)> &also = {})
    {
        // Walking the tree over the bus takes a while on a loaded machine.
        const bool reached = waitUntil(
            [&] {
                const std::optional<Seen> s = find(role, name);
                return shown ? s && (!also || also(*s)) : !s;
            },
            30000);
        if (reached) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure()
            << atspi_role_get_name(role) << " '" << name.toStdString() << "' "
            << (shown ? "never showed" : "never went")
            << "; seen: " << describe(walk(gallery.processId())).toStdString();
    }

    ::testing::AssertionResult focusIs(AtspiRole role, const QString &name)
    {
        return becomes(role, name, true, [](const Seen &s) { return s.focused; });
    }

    ::testing::AssertionResult logIs(const QString &entries)
    {
        return becomes(ATSPI_ROLE_INVALID, QStringLiteral("Log: ") + entries);
    }

    void key(const QString &keys)
    {
        ASSERT_TRUE(DesktopTools::xdotool({QStringLiteral("key"), keys}));
    }

    void typeText(const QString &text)
    {
        ASSERT_TRUE(DesktopTools::xdotool(
            {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text}));
    }

    void click(const QRect &rect, int button = 1)
    {
        const QPoint at = rect.center();
        ASSERT_TRUE(DesktopTools::xdotool({QStringLiteral("mousemove"), QString::number(at.x()),
            QString::number(at.y()), QStringLiteral("click"), QString::number(button)}));
    }

    void click(AtspiRole role, const QString &name)
    {
        const std::optional<Seen> s = find(role, name);
        ASSERT_TRUE(s) << atspi_role_get_name(role) << " '" << name.toStdString() << "' not shown";
        click(s->rect);
    }

    void focusField()
    {
        click(ATSPI_ROLE_TEXT, QStringLiteral("Note title"));
        ASSERT_TRUE(focusIs(ATSPI_ROLE_TEXT, QStringLiteral("Note title")));
    }

    // The control with the keyboard focus, a window's frame aside.
    std::optional<Seen> focused()
    {
        for (const Seen &s : walk(gallery.processId())) {
            if (s.focused && s.role != ATSPI_ROLE_FRAME) {
                return s;
            }
        }
        return std::nullopt;
    }

    // Presses Tab and returns the control the focus moved to: waits for the move itself, so a
    // Tab that lands elsewhere costs one walk of the tree, not a timeout.
    std::optional<Seen> tab()
    {
        const std::optional<Seen> before = focused();
        key(QStringLiteral("Tab"));
        std::optional<Seen> after;
        waitUntil(
            [&] {
                after = focused();
                return after.has_value() != before.has_value()
                    || (after
                        && (after->role != before->role || after->name != before->name
                            || after->rect != before->rect));
            },
            5000);
        return after;
    }

    // Tabs from the field until the named control has the focus.
    ::testing::AssertionResult tabTo(AtspiRole role, const QString &name)
    {
        focusField();
        for (int i = 0; i < 12; ++i) {
            const std::optional<Seen> s = tab();
            if (s && s->role == role && s->name == name) {
                return ::testing::AssertionSuccess();
            }
        }
        return ::testing::AssertionFailure() << "Tab never reached " << name.toStdString();
    }

    void screenshot(const QString &name) const
    {
        GalleryWindowFixture::screenshot(
            QStringLiteral(SCREENSHOT_DIR), QStringLiteral("haldenkit-") + name);
    }

    QColor pixel(QPoint inWindow) const
    {
        const QRect frame = geometry();
        return QGuiApplication::primaryScreen()
            ->grabWindow(0, frame.x() + inWindow.x(), frame.y() + inWindow.y(), 1, 1)
            .toImage()
            .pixelColor(0, 0);
    }
};

TEST_F(OverlaysWindow, MenuOpensUnderItsTriggerAndAClickBehindOnlyClosesIt)
{
    ASSERT_NO_FATAL_FAILURE(focusField());
    const QColor atRest = pixel(QPoint(700, 600));
    const std::optional<Seen> trigger = find(ATSPI_ROLE_PUSH_BUTTON, QStringLiteral("Actions"));
    ASSERT_TRUE(trigger);
    EXPECT_EQ(trigger->description, QStringLiteral("Collapsed"));
    click(trigger->rect);
    ASSERT_TRUE(becomes(ATSPI_ROLE_MENU_ITEM, QStringLiteral("Rename")));
    EXPECT_TRUE(becomes(ATSPI_ROLE_PUSH_BUTTON, QStringLiteral("Actions"), true,
        [](const Seen &s) { return s.description == QStringLiteral("Expanded"); }));
    const std::optional<Seen> first = find(ATSPI_ROLE_MENU_ITEM, QStringLiteral("Copy note"));
    ASSERT_TRUE(first);
    EXPECT_GE(first->rect.top(), trigger->rect.bottom()) << "the menu is not under its trigger";
    EXPECT_LE(qAbs(first->rect.left() - trigger->rect.left()), 16);
    EXPECT_TRUE(find(ATSPI_ROLE_MENU_ITEM, QStringLiteral("Delete")));
    // The screen shows the dimmed window a frame after the menu reaches the bus.
    EXPECT_TRUE(waitUntil([&] { return pixel(QPoint(700, 600)).lightness() < atRest.lightness(); }))
        << "the window behind the menu is not dimmed";
    screenshot(QStringLiteral("menu-open"));

    click(ATSPI_ROLE_TEXT, QStringLiteral("Note title"));
    EXPECT_TRUE(becomes(ATSPI_ROLE_MENU_ITEM, QStringLiteral("Rename"), false));
    EXPECT_TRUE(focusIs(ATSPI_ROLE_TEXT, QStringLiteral("Note title")));
    EXPECT_TRUE(becomes(ATSPI_ROLE_PUSH_BUTTON, QStringLiteral("Actions"), true,
        [](const Seen &s) { return s.description == QStringLiteral("Collapsed"); }));
    // Typing goes to the field: the click that closed the menu left it focused.
    typeText(QStringLiteral("x"));
    EXPECT_TRUE(becomes(ATSPI_ROLE_TEXT, QStringLiteral("Note title")));
    EXPECT_TRUE(logIs(QStringLiteral("none")));
}

TEST_F(OverlaysWindow, TabDownDownEnterRunsTheSecondItem)
{
    ASSERT_NO_FATAL_FAILURE(focusField());
    key(QStringLiteral("Tab"));
    ASSERT_TRUE(focusIs(ATSPI_ROLE_PUSH_BUTTON, QStringLiteral("Actions")));
    key(QStringLiteral("Down"));
    ASSERT_TRUE(focusIs(ATSPI_ROLE_MENU_ITEM, QStringLiteral("Copy note")));
    key(QStringLiteral("Down"));
    ASSERT_TRUE(focusIs(ATSPI_ROLE_MENU_ITEM, QStringLiteral("Rename")));
    key(QStringLiteral("Return"));
    EXPECT_TRUE(logIs(QStringLiteral("Rename")));
    EXPECT_TRUE(becomes(ATSPI_ROLE_MENU_ITEM, QStringLiteral("Rename"), false));
    EXPECT_TRUE(focusIs(ATSPI_ROLE_PUSH_BUTTON, QStringLiteral("Actions")));
}

TEST_F(OverlaysWindow, SelectsFlipNearTheBottomAndScrollToTheirLastOption)
{
    const std::optional<Seen> theme = find(ATSPI_ROLE_COMBO_BOX, QStringLiteral("Theme"));
    ASSERT_TRUE(theme);
    ASSERT_TRUE(tabTo(ATSPI_ROLE_COMBO_BOX, QStringLiteral("Theme")));
    key(QStringLiteral("space"));
    ASSERT_TRUE(becomes(ATSPI_ROLE_MENU_ITEM, QStringLiteral("High contrast")));
    EXPECT_TRUE(focusIs(ATSPI_ROLE_MENU_ITEM, QStringLiteral("Light")))
        << "a keyboard opening focuses the chosen option";
    for (const QString &option : {QStringLiteral("Light"), QStringLiteral("High contrast")}) {
        const std::optional<Seen> row = find(ATSPI_ROLE_MENU_ITEM, option);
        ASSERT_TRUE(row);
        EXPECT_LE(row->rect.bottom(), theme->rect.top()) << option.toStdString() << " is not above";
    }
    screenshot(QStringLiteral("select-flipped"));
    key(QStringLiteral("Escape"));
    EXPECT_TRUE(becomes(ATSPI_ROLE_MENU_ITEM, QStringLiteral("High contrast"), false));
    EXPECT_TRUE(focusIs(ATSPI_ROLE_COMBO_BOX, QStringLiteral("Theme")));

    ASSERT_TRUE(tabTo(ATSPI_ROLE_COMBO_BOX, QStringLiteral("Size")));
    key(QStringLiteral("Down"));
    ASSERT_TRUE(focusIs(ATSPI_ROLE_MENU_ITEM, QStringLiteral("Size 1")));
    key(QStringLiteral("End"));
    ASSERT_TRUE(focusIs(ATSPI_ROLE_MENU_ITEM, QStringLiteral("Size 40")));
    screenshot(QStringLiteral("select-scrolled-to-last"));
    const QRect frame = geometry();
    EXPECT_TRUE(becomes(ATSPI_ROLE_MENU_ITEM, QStringLiteral("Size 40"), true, [&](const Seen &s) {
        return frame.contains(s.rect);
    })) << "the last option is not scrolled into the window";
    key(QStringLiteral("Return"));
    EXPECT_TRUE(becomes(ATSPI_ROLE_MENU_ITEM, QStringLiteral("Size 40"), false));
    EXPECT_TRUE(focusIs(ATSPI_ROLE_COMBO_BOX, QStringLiteral("Size")));
}

TEST_F(OverlaysWindow, AnotherWindowTakingTheFocusClosesTheMenu)
{
    ASSERT_NO_FATAL_FAILURE(focusField());
    key(QStringLiteral("Tab"));
    key(QStringLiteral("Down"));
    ASSERT_TRUE(becomes(ATSPI_ROLE_MENU_ITEM, QStringLiteral("Rename")));
    TextFieldProcess other(QStringLiteral(TAVRIN_TEXT_FIELD));
    ASSERT_TRUE(other.start());
    ASSERT_TRUE(DesktopTools::activate(other.windowId()));
    EXPECT_TRUE(becomes(ATSPI_ROLE_MENU_ITEM, QStringLiteral("Rename"), false));
    ASSERT_TRUE(DesktopTools::activate(window.toUInt()));
    // Back in the window, the focus is where it was before the menu opened.
    EXPECT_TRUE(focusIs(ATSPI_ROLE_PUSH_BUTTON, QStringLiteral("Actions")));
    EXPECT_TRUE(becomes(ATSPI_ROLE_MENU_ITEM, QStringLiteral("Rename"), false));
}

TEST_F(OverlaysWindow, DialogKeepsTheFocusAndEscapeClosesItsSelectFirst)
{
    click(ATSPI_ROLE_PUSH_BUTTON, QStringLiteral("Rename..."));
    ASSERT_TRUE(becomes(ATSPI_ROLE_DIALOG, QStringLiteral("Rename note")));
    EXPECT_TRUE(focusIs(ATSPI_ROLE_COMBO_BOX, QStringLiteral("Language")))
        << "the body's first control has no focus";
    screenshot(QStringLiteral("dialog"));
    key(QStringLiteral("ctrl+s"));
    // Tab goes round the dialog and never out of it.
    for (int i = 0; i < 6; ++i) {
        key(QStringLiteral("Tab"));
        bool inside = false;
        QString focused;
        waitUntil([&] {
            const QList<Seen> all = walk(gallery.processId());
            int dialog = -1;
            for (int n = 0; n < all.size(); ++n) {
                if (all[n].role == ATSPI_ROLE_DIALOG
                    && all[n].name == QStringLiteral("Rename note")) {
                    dialog = n;
                }
            }
            for (int n = 0; n < all.size(); ++n) {
                if (all[n].focused && all[n].role != ATSPI_ROLE_FRAME) {
                    focused = all[n].name;
                    inside = dialog >= 0 && isInside(all, n, dialog);
                }
            }
            return inside;
        });
        EXPECT_TRUE(inside) << "Tab " << i + 1 << " moved the focus to '" << focused.toStdString()
                            << "'";
    }
    bool onLanguage = false;
    for (int i = 0; i < 8 && !onLanguage; ++i) {
        const std::optional<Seen> s = tab();
        onLanguage = s && s->role == ATSPI_ROLE_COMBO_BOX && s->name == QStringLiteral("Language");
    }
    ASSERT_TRUE(onLanguage) << "Tab never came back to the first control";
    key(QStringLiteral("space"));
    ASSERT_TRUE(becomes(ATSPI_ROLE_MENU_ITEM, QStringLiteral("German")));
    key(QStringLiteral("Escape"));
    EXPECT_TRUE(becomes(ATSPI_ROLE_MENU_ITEM, QStringLiteral("German"), false));
    EXPECT_TRUE(find(ATSPI_ROLE_DIALOG, QStringLiteral("Rename note")))
        << "Escape closed the dialog too";
    key(QStringLiteral("Escape"));
    EXPECT_TRUE(becomes(ATSPI_ROLE_DIALOG, QStringLiteral("Rename note"), false));
    // The host's shortcut works again; the Ctrl+S pressed in the dialog ran nothing.
    key(QStringLiteral("ctrl+s"));
    EXPECT_TRUE(logIs(QStringLiteral("Saved")));
}

TEST_F(OverlaysWindow, GatedConfirmationWaitsForItsCheckbox)
{
    click(ATSPI_ROLE_PUSH_BUTTON, QStringLiteral("Delete all..."));
    const QString box = QStringLiteral("I understand that every note is deleted.");
    ASSERT_TRUE(becomes(ATSPI_ROLE_CHECK_BOX, box));
    const std::optional<Seen> confirm = find(ATSPI_ROLE_PUSH_BUTTON, QStringLiteral("Delete"));
    ASSERT_TRUE(confirm);
    EXPECT_FALSE(confirm->enabled) << "Delete is offered before the box is ticked";
    EXPECT_TRUE(becomes(ATSPI_ROLE_ALERT, QStringLiteral("Delete all notes?")))
        << "the confirmation is not an alert";
    screenshot(QStringLiteral("confirmation-gated"));
    ASSERT_TRUE(focusIs(ATSPI_ROLE_CHECK_BOX, box)) << "opening focuses the body's first control";
    const auto checked = [](const Seen &s) { return s.checked; };
    const auto unchecked = [](const Seen &s) { return !s.checked; };
    const auto enabled = [](const Seen &s) { return s.enabled; };
    const auto disabled = [](const Seen &s) { return !s.enabled; };
    key(QStringLiteral("space"));
    EXPECT_TRUE(becomes(ATSPI_ROLE_CHECK_BOX, box, true, checked)) << "Space did not tick the box";
    EXPECT_TRUE(becomes(ATSPI_ROLE_PUSH_BUTTON, QStringLiteral("Delete"), true, enabled))
        << "ticking did not offer Delete";
    screenshot(QStringLiteral("confirmation-ticked"));
    key(QStringLiteral("space"));
    EXPECT_TRUE(becomes(ATSPI_ROLE_CHECK_BOX, box, true, unchecked));
    EXPECT_TRUE(becomes(ATSPI_ROLE_PUSH_BUTTON, QStringLiteral("Delete"), true, disabled));
    key(QStringLiteral("Escape"));
    EXPECT_TRUE(becomes(ATSPI_ROLE_CHECK_BOX, box, false));
    // The marker: had anything confirmed, the log would read "Deleted, Saved".
    key(QStringLiteral("ctrl+s"));
    EXPECT_TRUE(logIs(QStringLiteral("Saved")));

    // Shown again, the box is as the user left it; ticked, Delete runs.
    click(ATSPI_ROLE_PUSH_BUTTON, QStringLiteral("Delete all..."));
    ASSERT_TRUE(focusIs(ATSPI_ROLE_CHECK_BOX, box));
    EXPECT_TRUE(becomes(ATSPI_ROLE_CHECK_BOX, box, true, unchecked));
    key(QStringLiteral("space"));
    ASSERT_TRUE(becomes(ATSPI_ROLE_PUSH_BUTTON, QStringLiteral("Delete"), true, enabled));
    click(ATSPI_ROLE_PUSH_BUTTON, QStringLiteral("Delete"));
    EXPECT_TRUE(logIs(QStringLiteral("Saved, Deleted")));
    EXPECT_TRUE(becomes(ATSPI_ROLE_CHECK_BOX, box, false));
}

TEST_F(OverlaysWindow, EscapeCancelsTheModalSelectPanel)
{
    ASSERT_NO_FATAL_FAILURE(focusField());
    click(ATSPI_ROLE_PUSH_BUTTON, QStringLiteral("Provider..."));
    ASSERT_TRUE(becomes(ATSPI_ROLE_DIALOG, QStringLiteral("Select a provider")));
    ASSERT_TRUE(focusIs(ATSPI_ROLE_TEXT, QStringLiteral("Filter")));
    screenshot(QStringLiteral("select-panel-modal"));
    // A modal single choice is kept open until saved; Escape throws it away.
    click(ATSPI_ROLE_LIST_ITEM, QStringLiteral("Hosted"));
    ASSERT_TRUE(find(ATSPI_ROLE_DIALOG, QStringLiteral("Select a provider")));
    key(QStringLiteral("Escape"));
    EXPECT_TRUE(becomes(ATSPI_ROLE_DIALOG, QStringLiteral("Select a provider"), false));
    EXPECT_TRUE(logIs(QStringLiteral("Cancelled")));
    // A click moves no focus: it goes back to the field it was in.
    EXPECT_TRUE(focusIs(ATSPI_ROLE_TEXT, QStringLiteral("Note title")));
}

TEST_F(OverlaysWindow, MenusStayAboveTheTrayStrut)
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    ASSERT_LT(available.bottom(), screen.bottom()) << "the tray host reserves no strut";
    std::optional<Seen> trigger = find(ATSPI_ROLE_PUSH_BUTTON, QStringLiteral("Actions"));
    ASSERT_TRUE(trigger);
    // The trigger just above the strut: the window holds room for the menu below it, the
    // screen does not, and there is less room above.
    const QRect frame = geometry();
    const int y = frame.y() + (available.bottom() - 70 - trigger->rect.bottom());
    ASSERT_TRUE(DesktopTools::xdotool({QStringLiteral("windowmove"), QStringLiteral("--sync"),
        window, QString::number(frame.x()), QString::number(y)}));
    ASSERT_TRUE(waitUntil([&] {
        trigger = find(ATSPI_ROLE_PUSH_BUTTON, QStringLiteral("Actions"));
        return trigger && qAbs(trigger->rect.bottom() - (available.bottom() - 70)) < 40;
    })) << "the window did not move";
    click(trigger->rect);
    ASSERT_TRUE(becomes(ATSPI_ROLE_MENU_ITEM, QStringLiteral("Copy note")));
    // Rows keep their size inside a capped, scrolling panel: what shows of one ends where the
    // innermost of its ancestors ends.
    const QList<Seen> all = walk(gallery.processId());
    int row = -1;
    for (int n = 0; n < all.size(); ++n) {
        if (all[n].role == ATSPI_ROLE_MENU_ITEM && all[n].name == QStringLiteral("Copy note")) {
            row = n;
        }
    }
    ASSERT_GE(row, 0);
    int shownBottom = all[row].rect.bottom();
    for (int at = all[row].parent; at >= 0 && all[at].role != ATSPI_ROLE_FRAME;
         at = all[at].parent) {
        if (!all[at].rect.isEmpty()) {
            shownBottom = std::min(shownBottom, all[at].rect.bottom());
        }
    }
    EXPECT_LE(shownBottom, available.bottom()) << "the menu reaches under the strut";
    EXPECT_GT(shownBottom, trigger->rect.bottom() + 16)
        << "the menu shows nothing below its trigger";
    screenshot(QStringLiteral("menu-above-strut"));
}

TEST_F(OverlaysWindow, TypingFiltersTheSelectPanel)
{
    ASSERT_NO_FATAL_FAILURE(focusField());
    click(ATSPI_ROLE_COMBO_BOX, QStringLiteral("Model"));
    ASSERT_TRUE(focusIs(ATSPI_ROLE_TEXT, QStringLiteral("Filter")));
    EXPECT_TRUE(becomes(ATSPI_ROLE_LIST_ITEM, QStringLiteral("Model 2")));
    typeText(QStringLiteral("3"));
    EXPECT_TRUE(becomes(ATSPI_ROLE_LIST_ITEM, QStringLiteral("Model 13")));
    EXPECT_TRUE(becomes(ATSPI_ROLE_LIST_ITEM, QStringLiteral("Model 2"), false));
    typeText(QStringLiteral("zz"));
    ASSERT_TRUE(becomes(ATSPI_ROLE_STATUS_BAR, QStringLiteral("No items found")));
    EXPECT_TRUE(becomes(ATSPI_ROLE_LIST_ITEM, QStringLiteral("Model 13"), false));
    EXPECT_TRUE(becomes(ATSPI_ROLE_LIST_ITEM, QStringLiteral("Model 3"), false));
    screenshot(QStringLiteral("no-items"));

    // The field's context menu is a window of its own; the panel stays open under it.
    const std::optional<Seen> filter = find(ATSPI_ROLE_TEXT, QStringLiteral("Filter"));
    ASSERT_TRUE(filter);
    const int windows = shownWindows();
    click(filter->rect, 3);
    ASSERT_TRUE(waitUntil([&] { return shownWindows() > windows; })) << "no context menu";
    screenshot(QStringLiteral("panel-context-menu"));
    EXPECT_TRUE(find(ATSPI_ROLE_STATUS_BAR, QStringLiteral("No items found")))
        << "the panel closed under the context menu";
    key(QStringLiteral("Escape"));
    EXPECT_TRUE(waitUntil([&] { return shownWindows() == windows; }))
        << "Escape left the context menu";
    EXPECT_TRUE(focusIs(ATSPI_ROLE_TEXT, QStringLiteral("Filter")))
        << "the first Escape closed more than the menu";

    key(QStringLiteral("BackSpace"));
    key(QStringLiteral("BackSpace"));
    EXPECT_TRUE(becomes(ATSPI_ROLE_LIST_ITEM, QStringLiteral("Model 13")))
        << "erasing the filter did not bring the rows back";
    key(QStringLiteral("Escape"));
    EXPECT_TRUE(becomes(ATSPI_ROLE_TEXT, QStringLiteral("Filter"), false));
    // Opened by a click, which moves no focus: it goes back to the field.
    EXPECT_TRUE(focusIs(ATSPI_ROLE_TEXT, QStringLiteral("Note title")));
}

TEST_F(OverlaysWindow, TooltipShowsOnKeyboardFocusAndEscapeHidesIt)
{
    ASSERT_NO_FATAL_FAILURE(focusField());
    const std::optional<Seen> copy = find(ATSPI_ROLE_PUSH_BUTTON, QStringLiteral("Copy"));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->description, QStringLiteral("Copy to clipboard"));
    const QColor below
        = pixel(copy->rect.center() - geometry().topLeft() + QPoint(0, copy->rect.height()));
    for (int i = 0; i < 4; ++i) {
        key(QStringLiteral("Tab"));
    }
    ASSERT_TRUE(focusIs(ATSPI_ROLE_PUSH_BUTTON, QStringLiteral("Copy")));
    const QPoint bubble
        = copy->rect.center() - geometry().topLeft() + QPoint(0, copy->rect.height());
    EXPECT_TRUE(waitUntil([&] { return pixel(bubble) != below; })) << "no bubble under the button";
    screenshot(QStringLiteral("tooltip"));
    key(QStringLiteral("Escape"));
    EXPECT_TRUE(waitUntil([&] { return pixel(bubble) == below; })) << "Escape left the bubble";
}

} // namespace
