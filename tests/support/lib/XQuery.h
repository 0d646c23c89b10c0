#pragma once

// A test's own X connection, to read what the server holds for a window: its properties and
// EWMH states, size, depth, place on the root and SHAPE regions. Tests using it link xcb and
// xcb-shape.

#include <QPoint>
#include <QRegion>
#include <QSize>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

class XQuery
{
public:
    XQuery() : c(xcb_connect(nullptr, nullptr)) { }
    ~XQuery() { xcb_disconnect(c); }
    XQuery(const XQuery &) = delete;
    XQuery &operator=(const XQuery &) = delete;

    xcb_atom_t atom(const char *name)
    {
        auto *reply = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return a;
    }
    std::vector<uint32_t> property(xcb_window_t window, const char *name, xcb_atom_t type)
    {
        std::vector<uint32_t> values;
        auto *reply = xcb_get_property_reply(
            c, xcb_get_property(c, 0, window, atom(name), type, 0, 64), nullptr);
        if (reply && reply->format == 32) {
            const auto *data = static_cast<const uint32_t *>(xcb_get_property_value(reply));
            values.assign(data, data + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
        return values;
    }
    std::string atomName(xcb_atom_t a)
    {
        auto *reply = xcb_get_atom_name_reply(c, xcb_get_atom_name(c, a), nullptr);
        std::string name = reply ? std::string(xcb_get_atom_name_name(reply),
                               size_t(xcb_get_atom_name_name_length(reply)))
                                 : std::string();
        std::free(reply);
        return name;
    }
    bool hasState(xcb_window_t window, const char *state)
    {
        const auto states = property(window, "_NET_WM_STATE", XCB_ATOM_ATOM);
        return std::find(states.begin(), states.end(), atom(state)) != states.end();
    }
    bool isViewable(xcb_window_t window)
    {
        auto *reply
            = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
        const bool viewable = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(reply);
        return viewable;
    }
    int depth(xcb_window_t window)
    {
        auto *reply = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
        const int d = reply ? reply->depth : 0;
        std::free(reply);
        return d;
    }
    QPoint rootPosition(xcb_window_t window)
    {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        auto *reply = xcb_translate_coordinates_reply(
            c, xcb_translate_coordinates(c, window, root, 0, 0), nullptr);
        const QPoint p = reply ? QPoint(reply->dst_x, reply->dst_y) : QPoint(-1, -1);
        std::free(reply);
        return p;
    }
    // The window's own size on the server (its frame aside).
    QSize size(xcb_window_t window)
    {
        auto *reply = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
        const QSize s = reply ? QSize(reply->width, reply->height) : QSize();
        std::free(reply);
        return s;
    }
    QRegion shape(xcb_window_t window, xcb_shape_kind_t kind)
    {
        QRegion region;
        auto *reply
            = xcb_shape_get_rectangles_reply(c, xcb_shape_get_rectangles(c, window, kind), nullptr);
        if (reply) {
            const xcb_rectangle_t *rects = xcb_shape_get_rectangles_rectangles(reply);
            for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(reply); ++i) {
                region += QRect(rects[i].x, rects[i].y, rects[i].width, rects[i].height);
            }
        }
        std::free(reply);
        return region;
    }

private:
    xcb_connection_t *c;
};
