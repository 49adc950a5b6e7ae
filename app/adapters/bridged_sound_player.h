#pragma once
// The speaker as a poll worker sees it: each sound request is carried to the
// UI thread through the bridge.

#include "app/adapters/ui_bridge.h"
#include "relay/relay_ports.h"

#include <memory>

namespace liaison {

class BridgedSoundPlayer : public SoundPlayer {
public:
    // The player belongs to the UI thread; it is only reached through the
    // bridge, so it is never used once the bridge is closed.
    BridgedSoundPlayer(std::shared_ptr<UiBridge> bridge, SoundPlayer* player);
    void play(const GbkText& file) override;

private:
    std::shared_ptr<UiBridge> m_bridge;
    SoundPlayer* m_player;
};

} // namespace liaison
