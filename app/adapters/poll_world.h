#pragma once
// Everything a poll worker touches. Shared with the worker, so a poll that
// is still running when the window goes away finds it intact; its way into
// the window is the bridge, which is closed by then.

#include "app/adapters/bridged_sound_player.h"
#include "app/adapters/ui_bridge.h"
#include "app/adapters/window_chat_view.h"
#include "relay/relay_poll.h"

#include <memory>

namespace liaison {

class MainWindow;
class SoundPlayer;

struct PollWorld {
    PollWorld(std::shared_ptr<RelayAddress> relay, std::shared_ptr<UiBridge> bridge, MainWindow* window,
        SoundPlayer* sounds, const Clock& clock)
        : relay(std::move(relay))
        , view(bridge, window, clock)
        , sounds(std::move(bridge), sounds)
        , clock(clock)
    {
    }

    // One poll of the relay, on the calling worker; `cancel` stops its requests.
    void pollOnce(std::shared_ptr<CancelToken> cancel)
    {
        PollContext context{*relay, channels, view, sounds, clock};
        context.cancel = std::move(cancel);
        pollRelayOnce(context);
    }

    std::shared_ptr<RelayAddress> relay; // the program's
    ChannelState channels;
    WindowChatView view;
    BridgedSoundPlayer sounds;
    const Clock& clock;
};

} // namespace liaison
