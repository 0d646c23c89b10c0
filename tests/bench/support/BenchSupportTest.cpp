// The benchmark support library on the private desktop: the probe sees drawing on a real X
// server, finds a program's window inside the window manager's frame, and XTest input arrives.
#include "bench/support/BenchFigures.h"
#include "bench/support/DamageProbe.h"
#include "bench/support/XTestInput.h"

#include <QtGlobal>

#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

struct PercentileCase
{
    const char *name;
    std::vector<double> samples;
    double p;
    double expected;
};

// gtest finds this overload by argument lookup and prints the row's name in failures instead of
// its raw bytes.
void PrintTo(const PercentileCase &row, std::ostream *out)
{
    *out << row.name;
}

class Percentile : public testing::TestWithParam<PercentileCase>
{
};

TEST_P(Percentile, NearestRank)
{
    EXPECT_DOUBLE_EQ(bench::percentile(GetParam().samples, GetParam().p), GetParam().expected);
}

// Descending, 100 down to 1, so a percentile comes out right only if the samples are put in order
// first.
std::vector<double> oneToHundred()
{
    std::vector<double> values;
    for (int i = 100; i >= 1; --i) {
        values.push_back(i);
    }
    return values;
}

// The expected values fit a zero-based index of p * (n - 1), rounded half up and kept within the
// sorted samples. Four samples at 0.5 give 1.5, so index 2, the value 3; a hundred at 0.99 give
// 98.01, so index 98, the value 99; two at 1.5 give 1.5, held to index 1. No samples give 0. Row
// names become part of the test names, so they must be unique and hold just letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(BenchFigures, Percentile,
    testing::Values(PercentileCase {"none", {}, 0.5, 0}, PercentileCase {"one", {7}, 0.99, 7},
        PercentileCase {"medianUnsorted", {5, 1, 3}, 0.5, 3},
        PercentileCase {"medianEvenTakesUpper", {4, 1, 3, 2}, 0.5, 3},
        PercentileCase {"p99OfHundred", oneToHundred(), 0.99, 99},
        PercentileCase {"p100IsMax", oneToHundred(), 1.0, 100},
        PercentileCase {"beyondOneIsMax", {1, 2}, 1.5, 2},
        PercentileCase {"p0IsMin", {9, 2, 5}, 0.0, 2}),
    [](const auto &info) { return std::string(info.param.name); });

// A plain X client of its own, as a peer program would be.
class Client
{
public:
    Client()
    {
        connection = xcb_connect(nullptr, nullptr);
        screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    }
    // Closing the connection makes the server destroy the window and graphics context too, so
    // tests need no cleanup of their own.
    ~Client() { xcb_disconnect(connection); }

    bool ok() const { return !xcb_connection_has_error(connection); }

    // WM_CLASS is two zero-terminated strings in a row, instance then class, so callers pass
    // sizeof the literal: strlen would stop after the instance. A pid of 0 leaves _NET_WM_PID
    // unset. The other methods act on the window created last.
    xcb_window_t createWindow(const char *wmClass, size_t wmClassLength, uint32_t pid)
    {
        window = xcb_generate_id(connection);
        // The protocol reads these values in the order of the mask bits, the background pixel
        // before the event mask.
        const uint32_t values[] = {screen->white_pixel,
            XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_BUTTON_PRESS};
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 50, 50, 200, 150,
            0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
            XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS,
            XCB_ATOM_STRING, 8, uint32_t(wmClassLength), wmClass);
        if (pid) {
            const char name[] = "_NET_WM_PID";
            auto *atom = xcb_intern_atom_reply(
                connection, xcb_intern_atom(connection, 0, sizeof(name) - 1, name), nullptr);
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atom->atom,
                XCB_ATOM_CARDINAL, 32, 1, &pid);
            std::free(atom);
        }
        gc = xcb_generate_id(connection);
        // Black on the white background, so draw() changes pixels.
        const uint32_t black = screen->black_pixel;
        xcb_create_gc(connection, gc, window, XCB_GC_FOREGROUND, &black);
        return window;
    }

    void map()
    {
        xcb_map_window(connection, window);
        sync();
    }

    void draw()
    {
        const xcb_rectangle_t rect {10, 10, 20, 20};
        xcb_poly_fill_rectangle(connection, window, gc, 1, &rect);
        sync();
    }

    void focus()
    {
        // The server rejects focus on a window that is not viewable, so the window must be mapped
        // and shown by now.
        xcb_set_input_focus(connection, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
        sync();
    }

    // Waits for an event of the type on the window, dropping others.
    bool waitForEvent(uint8_t type, int timeoutMs)
    {
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (Clock::now() < deadline) {
            while (xcb_generic_event_t *event = xcb_poll_for_event(connection)) {
                // The top bit marks events another client sent with SendEvent; without it they
                // match as well. Errors come as type 0 and are dropped with the rest.
                const bool found = (event->response_type & 0x7f) == type;
                std::free(event);
                if (found) {
                    return true;
                }
            }
            usleep(2000);
        }
        return false;
    }

    void sync()
    {
        // A reply comes after the server has handled this connection's earlier requests, so they
        // have taken effect on return; a flush would merely send them. The window manager may
        // still be at work.
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }

    xcb_connection_t *connection = nullptr;
    xcb_screen_t *screen = nullptr;
    xcb_window_t window = XCB_WINDOW_NONE;
    xcb_gcontext_t gc = 0;
};

// gtest builds a new fixture for each test, and both members are constructed before SetUp() runs,
// so SetUp() just checks their state.
class BenchDesktop : public testing::Test
{
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("TAVRIN_SESSION")) {
            GTEST_SKIP() << "needs the private desktop session";
        }
        ASSERT_TRUE(client.ok());
        ASSERT_TRUE(probe.ok()) << "no X server with DAMAGE";
    }

    Client client;
    bench::DamageProbe probe;
};

TEST_F(BenchDesktop, DamageCountsOnlyAfterTheMark)
{
    const char wmClass[] = "probe-known\0ProbeKnown";
    client.createWindow(wmClass, sizeof(wmClass), 0);
    client.map();
    ASSERT_TRUE(probe.watchWindow(client.window));
    // Earlier drawing, seen by the probe, is forgotten at the mark.
    probe.mark();
    client.draw();
    ASSERT_TRUE(probe.waitForDamage(3000));
    // Damage from the first drawing that arrived after the second mark would count against it, so
    // the drawing has to die down first.
    ASSERT_TRUE(probe.waitForSettled(100, 3000));
    // Taken here and handed to mark(), so the damage time below is compared with the very moment
    // the probe measures from.
    const Clock::time_point marked = Clock::now();
    probe.mark(marked);
    EXPECT_FALSE(probe.damageAfterMark());

    client.draw();
    const std::optional<Clock::time_point> drawn = probe.waitForDamage(3000);
    ASSERT_TRUE(drawn);
    EXPECT_GE(*drawn, marked);
    const std::optional<double> ms = probe.waitMsFromMark(0);
    ASSERT_TRUE(ms);
    EXPECT_GE(*ms, 0.0);
    EXPECT_LT(*ms, 3000.0);
}

// A row matches by name or by process id, with 0 or an empty string in the place it does not use.
// withPid sets the id on the new window just for the row that looks for it.
struct NewWindowCase
{
    const char *name;
    bench::x11::WindowMatch match;
    bool withPid;
};

void PrintTo(const NewWindowCase &row, std::ostream *out)
{
    *out << row.name;
}

class NewWindow
    : public BenchDesktop
    , public testing::WithParamInterface<NewWindowCase>
{
};

TEST_P(NewWindow, FoundInsideTheFrameAndWatched)
{
    // Another window mapped first must not be taken for it.
    Client other;
    const char otherClass[] = "probe-other\0ProbeOther";
    // This window belongs to the same process as the new one, but carries no pid property, so the
    // byProcess row must pass it over too.
    other.createWindow(otherClass, sizeof(otherClass), 0);
    // Watching starts before either window is mapped, so both are seen to appear and the match has
    // to choose.
    probe.watchNewWindow(GetParam().match);
    other.map();

    const char wmClass[] = "probe-new\0ProbeNew";
    client.createWindow(wmClass, sizeof(wmClass), GetParam().withPid ? uint32_t(getpid()) : 0);
    client.map();
    ASSERT_TRUE(probe.waitForWindow(5000));
    // The client's own window, not the frame a window manager may have put around it.
    EXPECT_EQ(probe.window(), client.window);
    EXPECT_TRUE(probe.windowFoundAt());

    // Mapping paints the window as well. Without this pause that damage could land after the mark
    // and satisfy the wait below with no draw().
    probe.waitForSettled(100, 2000);
    probe.mark();
    client.draw();
    EXPECT_TRUE(probe.waitForDamage(3000));
}

INSTANTIATE_TEST_SUITE_P(BenchDesktop, NewWindow,
    testing::Values(NewWindowCase {"byInstance", {0, "probe-new"}, false},
        NewWindowCase {"byClass", {0, "ProbeNew"}, false},
        NewWindowCase {"byProcess", {uint32_t(getpid()), ""}, true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(BenchDesktop, XTestInputReachesTheWindow)
{
    // Optional, so that the connection can be closed in the middle of the test, before the keymap
    // is read.
    auto input = std::make_optional<bench::XTestInput>();
    ASSERT_TRUE(input->ok());
    const char wmClass[] = "probe-input\0ProbeInput";
    client.createWindow(wmClass, sizeof(wmClass), 0);
    probe.watchNewWindow({0, "probe-input"});
    client.map();
    ASSERT_TRUE(probe.waitForWindow(5000));
    // An expose event means the window is on the screen, which the click and the focus below
    // depend on.
    ASSERT_TRUE(client.waitForEvent(XCB_EXPOSE, 3000));

    // The centre of the 200 by 150 window in root coordinates. The window manager may have moved
    // it from the 50, 50 it asked for, so the position is queried.
    auto *geometry = xcb_translate_coordinates_reply(client.connection,
        xcb_translate_coordinates(client.connection, client.window, client.screen->root, 100, 75),
        nullptr);
    ASSERT_TRUE(geometry);
    const int x = geometry->dst_x, y = geometry->dst_y;
    std::free(geometry);
    const Clock::time_point before = Clock::now();
    EXPECT_GE(input->moveTo(x, y), before);
    // The server keeps requests in order per connection. The pointer is read over the client's
    // connection, so the move must be complete on the input's own first.
    input->sync();
    auto *pointer = xcb_query_pointer_reply(
        client.connection, xcb_query_pointer(client.connection, client.screen->root), nullptr);
    ASSERT_TRUE(pointer);
    EXPECT_EQ(pointer->root_x, x);
    EXPECT_EQ(pointer->root_y, y);
    std::free(pointer);

    input->click();
    EXPECT_TRUE(client.waitForEvent(XCB_BUTTON_PRESS, 3000));
    // Key events go to the focused window, wherever the pointer is.
    client.focus();
    const bench::XTestInput::Chord chord = input->chord({XK_Shift_L, XK_a});
    EXPECT_LE(chord.pressed, chord.released);
    EXPECT_TRUE(client.waitForEvent(XCB_KEY_PRESS, 3000));

    // Nothing stays pressed once the input's connection has gone, for the programs after it.
    input.reset();
    auto *keymap
        = xcb_query_keymap_reply(client.connection, xcb_query_keymap(client.connection), nullptr);
    ASSERT_TRUE(keymap);
    // The keymap holds one bit per key code, so all bytes zero means no key is down; a Shift left
    // over from the chord would show here.
    EXPECT_TRUE(std::all_of(
        std::begin(keymap->keys), std::end(keymap->keys), [](uint8_t keys) { return keys == 0; }));
    std::free(keymap);
}

} // namespace
