/*
 * Looks up windows with blocking xcb requests, each waiting for its reply. findWindow walks the
 * tree from a starting window, asks matches about each one and fetches the next level through
 * children. A null reply, as for a window destroyed during the walk, counts as no match, not
 * viewable or no children, so the search carries on. The helpers free the replies they receive.
 */
#include "bench/support/X11Windows.h"

#include <cstdlib>
#include <cstring>

namespace bench::x11 {

xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    auto *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

std::vector<xcb_window_t> children(xcb_connection_t *connection, xcb_window_t window)
{
    std::vector<xcb_window_t> list;
    auto *tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
    if (tree) {
        const xcb_window_t *kids = xcb_query_tree_children(tree);
        list.assign(kids, kids + xcb_query_tree_children_length(tree));
        std::free(tree);
    }
    return list;
}

bool isViewable(xcb_connection_t *connection, xcb_window_t window)
{
    auto *attributes = xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, window), nullptr);
    const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attributes);
    return viewable;
}

// Criteria that are set must all hold: with both a pid and a class, a window needs both. With
// neither set nothing matches, so an empty WindowMatch cannot pick the root window.
bool matches(xcb_connection_t *connection, xcb_window_t window, const WindowMatch &match)
{
    if (match.pid != 0) {
        // The atom is asked for again only when the connection changes, which saves a round trip
        // for each window visited.
        static thread_local xcb_connection_t *cachedFor = nullptr;
        static thread_local xcb_atom_t pidAtom = XCB_ATOM_NONE;
        if (cachedFor != connection) {
            pidAtom = atom(connection, "_NET_WM_PID");
            cachedFor = connection;
        }
        auto *property = xcb_get_property_reply(connection,
            xcb_get_property(connection, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        // The length check comes first: a window without the property gives an empty value that
        // must not be read as a number.
        const bool same = property && xcb_get_property_value_length(property) == 4
            && *static_cast<const uint32_t *>(xcb_get_property_value(property)) == match.pid;
        std::free(property);
        if (!same) {
            return false;
        }
    }
    if (!match.wmClass.empty()) {
        auto *property = xcb_get_property_reply(connection,
            xcb_get_property(connection, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256),
            nullptr);
        bool same = false;
        if (property) {
            // Two NUL-terminated strings: the instance, then the class.
            const char *value = static_cast<const char *>(xcb_get_property_value(property));
            const std::string both(value, size_t(xcb_get_property_value_length(property)));
            // "rofi\0Rofi\0" splits into instance "rofi" and class "Rofi". Without a NUL the whole
            // value is the instance and the class stays empty.
            const size_t split = both.find('\0');
            const std::string instance = both.substr(0, split);
            const std::string className = split == std::string::npos
                ? std::string()
                : std::string(both.c_str() + split + 1);
            same = instance == match.wmClass || className == match.wmClass;
            std::free(property);
        }
        if (!same) {
            return false;
        }
    }
    return match.pid != 0 || !match.wmClass.empty();
}

// Depth first, parents before their children. The starting window is tested even at depth 0, and
// viewability is asked only of windows that match, which spares a request for the others.
xcb_window_t findWindow(xcb_connection_t *connection, xcb_window_t from, const WindowMatch &match,
    bool viewableOnly, int depth)
{
    if (matches(connection, from, match) && (!viewableOnly || isViewable(connection, from))) {
        return from;
    }
    if (depth <= 0) {
        return XCB_WINDOW_NONE;
    }
    for (xcb_window_t child : children(connection, from)) {
        if (const xcb_window_t found
            = findWindow(connection, child, match, viewableOnly, depth - 1)) {
            return found;
        }
    }
    return XCB_WINDOW_NONE;
}

} // namespace bench::x11
