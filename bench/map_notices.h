#pragma once
// Map and unmap notices of top-level windows, on an X connection of our
// own: the instant the server tells, where polling xdotool would add its
// own process starts. Used from one thread; the connection is closed with
// the object.

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include <poll.h>

#include <xcb/xcb.h>

namespace liaison::bench {

class MapNotices {
public:
    using Clock = std::chrono::steady_clock;

    MapNotices()
        : m_connection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_connection))
            return;
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_connection);
        m_ok = true;
    }
    ~MapNotices() { xcb_disconnect(m_connection); }
    MapNotices(const MapNotices&) = delete;
    MapNotices& operator=(const MapNotices&) = delete;

    bool ok() const { return m_ok; }

    void forgetPending()
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection))
            std::free(event);
    }

    // Waits for any window to be mapped; false when the connection broke.
    bool waitForAnyMap()
    {
        while (xcb_generic_event_t* event = xcb_wait_for_event(m_connection)) {
            const bool isMap = (event->response_type & 0x7f) == XCB_MAP_NOTIFY;
            std::free(event);
            if (isMap)
                return true;
        }
        return false;
    }

    // When `window` was mapped (or unmapped); nothing when the time is up.
    std::optional<Clock::time_point> waitFor(long window, bool mapped, std::chrono::milliseconds limit)
    {
        const auto until = Clock::now() + limit;
        const std::uint8_t wanted = mapped ? XCB_MAP_NOTIFY : XCB_UNMAP_NOTIFY;
        for (;;) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
                const auto now = Clock::now();
                bool match = false;
                if ((event->response_type & 0x7f) == wanted) {
                    const xcb_window_t w = mapped ? reinterpret_cast<xcb_map_notify_event_t*>(event)->window
                                                  : reinterpret_cast<xcb_unmap_notify_event_t*>(event)->window;
                    match = static_cast<long>(w) == window;
                }
                std::free(event);
                if (match)
                    return now;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
            if (xcb_connection_has_error(m_connection) || left <= 0)
                return std::nullopt;
            pollfd fd{xcb_get_file_descriptor(m_connection), POLLIN, 0};
            ::poll(&fd, 1, static_cast<int>(left));
        }
    }

private:
    xcb_connection_t* m_connection;
    bool m_ok = false;
};

} // namespace liaison::bench
