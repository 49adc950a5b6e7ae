#pragma once
// A key grabbed for the whole desktop: its presses reach this program
// whichever application has the focus, and that application does not get
// them. One file per platform implements it.

#include <functional>
#include <memory>

namespace liaison {

// Modifier bits as the desktop's hot key API counts them.
inline constexpr unsigned kModAlt = 0x1;
inline constexpr unsigned kModControl = 0x2;
inline constexpr unsigned kModShift = 0x4;
inline constexpr unsigned kModWin = 0x8;

class GlobalHotKey {
public:
    virtual ~GlobalHotKey() = default;
    // Grabs the key (a virtual key code) with exactly these modifiers; each
    // press calls onPress on the UI thread with the identifier, before the
    // event's normal handling. Returns the identifier, or 0 when the desktop
    // refuses the grab (another program holds the key) or has no hot keys.
    virtual int registerKey(unsigned modifiers, int virtualKey, std::function<void(int id)> onPress) = 0;
};

// The platform's implementation for the running application.
std::unique_ptr<GlobalHotKey> createGlobalHotKey();

} // namespace liaison
