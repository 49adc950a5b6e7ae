// The global hot key on X11: a passive grab of the key on the root window
// through Qt's own xcb connection, once for every combination of the lock
// modifiers (CapsLock, NumLock) so that they do not disable it.

#include "app/platform/hotkey.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QGuiApplication>
#include <cstdint>
#include <vector>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

namespace liaison {

namespace {

// Every grab is repeated under these four combinations of the two lock bits so that the key works
// whichever locks are on. kIgnoredLocks removes the same bits from incoming presses before they
// are matched.
constexpr std::uint16_t kLockVariants[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
constexpr std::uint16_t kIgnoredLocks = XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2;

// 112–135 map to F1–F24 in order (113 gives F2). Digits and capital letters map to the keysym with
// the same ASCII value. Any other code gives NoSymbol, and registerKey then returns 0.
KeySym keySymOf(int virtualKey)
{
    if (virtualKey >= 112 && virtualKey <= 135)
        return XK_F1 + KeySym(virtualKey - 112);
    if ((virtualKey >= '0' && virtualKey <= '9') || (virtualKey >= 'A' && virtualKey <= 'Z'))
        return KeySym(virtualKey);
    return NoSymbol;
}

// The result must equal a press's state once the lock bits are removed; otherwise the filter never
// matches.
std::uint16_t x11Modifiers(unsigned modifiers)
{
    std::uint16_t mask = 0;
    if (modifiers & kModAlt)
        mask |= XCB_MOD_MASK_1;
    if (modifiers & kModControl)
        mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & kModShift)
        mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & kModWin)
        mask |= XCB_MOD_MASK_4;
    return mask;
}

class X11HotKey final : public GlobalHotKey, public QAbstractNativeEventFilter {
public:
    // Uses the first screen's root window for every grab and for the event check.
    X11HotKey(xcb_connection_t* connection, Display* display)
        : m_connection(connection)
        , m_display(display)
        , m_root(xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root)
    {
    }

    // qGuiApp is checked because the application may already be gone. Every lock variant of every
    // grab is released.
    ~X11HotKey() override
    {
        if (m_filterInstalled && qGuiApp)
            qGuiApp->removeNativeEventFilter(this);
        for (const Grab& grab : m_grabs)
            for (std::uint16_t variant : kLockVariants)
                xcb_ungrab_key(m_connection, grab.keycode, m_root, grab.modifiers | variant);
        xcb_flush(m_connection);
    }

    int registerKey(unsigned modifiers, int virtualKey, std::function<void(int)> onPress) override
    {
        const KeySym symbol = keySymOf(virtualKey);
        if (symbol == NoSymbol)
            return 0;
        // Returns 0 when the current keyboard map has no key for the symbol.
        const xcb_keycode_t keycode = XKeysymToKeycode(m_display, symbol);
        if (keycode == 0)
            return 0;
        const std::uint16_t mask = x11Modifiers(modifiers);

        std::vector<xcb_void_cookie_t> cookies;
        // All four grab requests are sent before any is checked, so they travel to the server
        // together.
        for (std::uint16_t variant : kLockVariants)
            cookies.push_back(xcb_grab_key_checked(
                m_connection, 1, m_root, mask | variant, keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        bool refused = false;
        for (xcb_void_cookie_t cookie : cookies) {
            // BadAccess: another client holds the key. Errors are values
            // here, never Xlib's default handler (which exits).
            if (xcb_generic_error_t* error = xcb_request_check(m_connection, cookie)) {
                refused = true;
                free(error);
            }
        }
        // A refusal of any variant undoes all four, so a key is grabbed either in every lock state
        // or not at all.
        if (refused) {
            for (std::uint16_t variant : kLockVariants)
                xcb_ungrab_key(m_connection, keycode, m_root, mask | variant);
            xcb_flush(m_connection);
            return 0;
        }
        xcb_flush(m_connection);

        // The filter is installed once, on the first successful grab; the destructor removes it
        // only if this flag is set.
        if (!m_filterInstalled) {
            qGuiApp->installNativeEventFilter(this);
            m_filterInstalled = true;
        }
        // Identifiers follow the grab count and start at 1, so 0 stays free to mean failure.
        const int id = int(m_grabs.size()) + 1;
        m_grabs.push_back(Grab{id, keycode, mask, std::move(onPress)});
        return id;
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The top bit of response_type marks events sent by another client; masking it off treats
        // those like real presses.
        if ((event->response_type & 0x7f) != XCB_KEY_PRESS)
            return false;
        const auto* press = reinterpret_cast<const xcb_key_press_event_t*>(event);
        if (press->event != m_root)
            return false;
        for (const Grab& grab : m_grabs) {
            // The state is cut to its low byte, the lock bits are dropped, and the rest must equal
            // the grab's modifiers exactly. For example, Ctrl+F2 with CONTROL|MOD_2 reduces to
            // CONTROL.
            if (press->detail == grab.keycode && (press->state & ~kIgnoredLocks & 0xff) == grab.modifiers) {
                grab.onPress(grab.id); // the target first, then Qt's handling
                break;
            }
        }
        // Always false, so Qt still handles the event after the callback.
        return false;
    }

private:
    struct Grab {
        int id;
        xcb_keycode_t keycode;
        std::uint16_t modifiers;
        std::function<void(int)> onPress;
    };

    xcb_connection_t* m_connection;
    Display* m_display;
    xcb_window_t m_root;
    std::vector<Grab> m_grabs;
    bool m_filterInstalled = false;
};

// Without an X11 display (another platform plugin) there is no hot key.
class NoHotKey final : public GlobalHotKey {
public:
    int registerKey(unsigned, int, std::function<void(int)>) override { return 0; }
};

} // namespace

std::unique_ptr<GlobalHotKey> createGlobalHotKey()
{
    // Falls back to NoHotKey without an application, without X11, or without a connection or
    // display.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection() || !x11->display())
        return std::make_unique<NoHotKey>();
    return std::make_unique<X11HotKey>(x11->connection(), x11->display());
}

} // namespace liaison
