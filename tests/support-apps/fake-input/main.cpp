// Presses and releases each chord given ("ctrl+alt+d", "a", "Return") in the focused client of
// the KWin session on WAYLAND_DISPLAY, through org_kde_kwin_fake_input; "drag:X1,Y1,X2,Y2"
// drags the left button between two points of the screen. Exits 0 once KWin has handled every
// step, 1 with a reason on standard error otherwise.

#include "fake-input-client-protocol.h"

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <linux/input-event-codes.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace {

struct Globals
{
    // Stays null if the compositor does not announce the interface in version 4 or later; main
    // tests it after the first roundtrip.
    org_kde_kwin_fake_input *fakeInput = nullptr;
};

// Called for each global the compositor announces. It binds version 4 even if a newer one is
// offered, and skips older ones because binding above the announced version is a protocol error.
void global(
    void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t version)
{
    auto *globals = static_cast<Globals *>(data);
    if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4) {
        globals->fakeInput = static_cast<org_kde_kwin_fake_input *>(
            wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4));
    }
}

// Does nothing, but must exist: libwayland aborts when an event reaches a null listener entry.
void globalRemove(void *, wl_registry *, uint32_t)
{
}

const wl_registry_listener registryListener = {global, globalRemove};

// The evdev code of the first key whose first level gives the keysym.
int evdevCode(xkb_keymap *keymap, xkb_keysym_t keysym)
{
    for (xkb_keycode_t key = xkb_keymap_min_keycode(keymap); key <= xkb_keymap_max_keycode(keymap);
         ++key) {
        const xkb_keysym_t *syms = nullptr;
        // Looks at the first layout and its unshifted level only. A capital "A" sits on the
        // shifted level of a usual layout and is not found, so it has to be given as "shift+a".
        const int count = xkb_keymap_key_get_syms_by_level(keymap, key, 0, 0, &syms);
        for (int i = 0; i < count; ++i) {
            // On a US layout "a" is xkb key 38, which comes back as 30, the kernel's KEY_A.
            if (syms[i] == keysym) {
                // xkb numbers keys 8 above the kernel's codes.
                return int(key) - 8;
            }
        }
    }
    return -1;
}

// Tries the modifier aliases first, then the exact spelling, then any case. The exact try comes
// before the loose one because "a" and "A" are different keysyms, while "return" still finds
// Return.
xkb_keysym_t keysymFor(const std::string &name)
{
    static const struct
    {
        const char *name;
        const char *keysym;
    } modifiers[] = {{"ctrl", "Control_L"}, {"control", "Control_L"}, {"alt", "Alt_L"},
        {"shift", "Shift_L"}, {"super", "Super_L"}};
    for (const auto &modifier : modifiers) {
        if (strcasecmp(name.c_str(), modifier.name) == 0) {
            return xkb_keysym_from_name(modifier.keysym, XKB_KEYSYM_NO_FLAGS);
        }
    }
    const xkb_keysym_t exact = xkb_keysym_from_name(name.c_str(), XKB_KEYSYM_NO_FLAGS);
    return exact != XKB_KEY_NoSymbol
        ? exact
        : xkb_keysym_from_name(name.c_str(), XKB_KEYSYM_CASE_INSENSITIVE);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s CHORD...\n", argv[0]);
        return 1;
    }
    xkb_context *context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    // Null names select xkbcommon's default layout, not the one the compositor uses. The codes
    // give the intended letters only if the session's layout has them on the same keys.
    xkb_keymap *keymap = context
        ? xkb_keymap_new_from_names(context, nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS)
        : nullptr;
    if (!keymap) {
        std::fprintf(stderr, "no keyboard map\n");
        return 1;
    }
    struct Step
    {
        // Used by a chord, in the order given; a drag leaves it empty and uses from and to
        // instead.
        std::vector<int> codes;
        bool drag = false;
        double from[2] = {0, 0};
        double to[2] = {0, 0};
    };
    // Every argument is parsed before the connection is opened, so a mistake in the last one ends
    // the program before any key is sent.
    std::vector<Step> chords;
    for (int i = 1; i < argc; ++i) {
        std::vector<int> codes;
        std::string chord = argv[i];
        if (chord.rfind("drag:", 0) == 0) {
            Step step;
            step.drag = true;
            if (std::sscanf(chord.c_str() + 5, "%lf,%lf,%lf,%lf", &step.from[0], &step.from[1],
                    &step.to[0], &step.to[1])
                != 4) {
                std::fprintf(stderr, "a drag is drag:X1,Y1,X2,Y2, not \"%s\"\n", chord.c_str());
                return 1;
            }
            chords.push_back(step);
            continue;
        }
        size_t start = 0;
        while (start <= chord.size()) {
            // For "ctrl+alt+d" the parts end at 4, 8 and 10, giving "ctrl", "alt" and "d"; start
            // then becomes 11, past the size of 10, and the loop ends. Searching from start + 1
            // keeps a '+' in first place as part of the name.
            size_t end = chord.find('+', start + 1);
            if (end == std::string::npos) {
                end = chord.size();
            }
            const std::string part = chord.substr(start, end - start);
            const int code = evdevCode(keymap, keysymFor(part));
            if (code < 0) {
                std::fprintf(stderr, "no key gives \"%s\"\n", part.c_str());
                return 1;
            }
            codes.push_back(code);
            start = end + 1;
        }
        chords.push_back(Step {codes});
    }

    wl_display *display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "no Wayland compositor on WAYLAND_DISPLAY\n");
        return 1;
    }
    Globals globals;
    wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, &globals);
    // The globals are announced in answer to the registry request; this waits until they have gone
    // through the listener, so fakeInput is final afterwards.
    wl_display_roundtrip(display);
    if (!globals.fakeInput) {
        // KWin leaves the global out for programs that no desktop entry allows.
        std::fprintf(stderr,
            "the compositor offers no org_kde_kwin_fake_input (version 4) to "
            "this program\n");
        return 1;
    }
    // Comes before any input request, as the protocol has a client first state its name and its
    // reason.
    org_kde_kwin_fake_input_authenticate(globals.fakeInput, "Tavrin tests", "test keys");
    for (const Step &step : chords) {
        const std::vector<int> &codes = step.codes;
        if (step.drag) {
            // The press lands where the pointer is, and a few moves on the way let the client see
            // a drag rather than a jump.
            org_kde_kwin_fake_input_pointer_motion_absolute(globals.fakeInput,
                wl_fixed_from_double(step.from[0]), wl_fixed_from_double(step.from[1]));
            wl_display_roundtrip(display);
            org_kde_kwin_fake_input_button(
                globals.fakeInput, BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED);
            wl_display_roundtrip(display);
            // Eight equal moves: from x = 100 to 180 they go 110, 120 and so on. The last one, i =
            // 8, lands exactly on the end point, so the button is released there. The roundtrip
            // after each move has it handled before the next.
            for (int i = 1; i <= 8; ++i) {
                const double x = step.from[0] + (step.to[0] - step.from[0]) * i / 8;
                const double y = step.from[1] + (step.to[1] - step.from[1]) * i / 8;
                org_kde_kwin_fake_input_pointer_motion_absolute(
                    globals.fakeInput, wl_fixed_from_double(x), wl_fixed_from_double(y));
                wl_display_roundtrip(display);
            }
            org_kde_kwin_fake_input_button(
                globals.fakeInput, BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED);
            // Testing the last roundtrip is enough, because a broken connection makes all later
            // ones fail too.
            if (wl_display_roundtrip(display) < 0) {
                std::fprintf(stderr, "the compositor closed the connection\n");
                return 1;
            }
            continue;
        }
        for (int code : codes) {
            org_kde_kwin_fake_input_keyboard_key(
                globals.fakeInput, code, WL_KEYBOARD_KEY_STATE_PRESSED);
        }
        // Released in reverse, so that for "ctrl+c" Ctrl goes down first and comes up last and the
        // c stays inside it.
        for (auto it = codes.rbegin(); it != codes.rend(); ++it) {
            org_kde_kwin_fake_input_keyboard_key(
                globals.fakeInput, *it, WL_KEYBOARD_KEY_STATE_RELEASED);
        }
        // One chord's keys handled before the next one's.
        if (wl_display_roundtrip(display) < 0) {
            std::fprintf(stderr, "the compositor closed the connection\n");
            return 1;
        }
    }
    // The proxies belong to the connection and so go before it is closed.
    org_kde_kwin_fake_input_destroy(globals.fakeInput);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    xkb_keymap_unref(keymap);
    xkb_context_unref(context);
    return 0;
}
