#pragma once
// One poll of the relay: fetch both pages, decide per channel whether the
// message is new, log it, announce it, and keep the last answers on disk.

#include "net/http_get.h"
#include "relay/relay_address.h"
#include "relay/relay_ports.h"
#include "text/date_text.h"

#include <functional>
#include <memory>

namespace liaison {

// The four message texts of the two channels. At most one poll may work on
// them at a time (the scheduler sees to it).
struct ChannelState {
    GbkText lastOperatorText;
    GbkText shownOperatorText;
    GbkText lastCustomerText;
    GbkText shownCustomerText;
    // How the last poll's fetches ended, so the log says when the relay
    // stops or starts answering rather than every three seconds.
    HttpFailure relayFailure = HttpFailure::None;
};

struct PollContext {
    const RelayAddress& relay;
    ChannelState& state;
    ChatView& view;
    SoundPlayer& sounds;
    const Clock& clock;
    // Milliseconds between showing the window and restoring it.
    int restoreDelayMs = 1000;
    // How a page is fetched; httpGet when empty. A seam for fuzzing the
    // channel steps without a network.
    std::function<ByteBuffer(const GbkText& url)> fetch = {};
    // The owner's stop switch for the poll's requests.
    std::shared_ptr<CancelToken> cancel = {};
};

// Returns true when it appended at least one entry to the chat log.
bool pollRelayOnce(PollContext& context);

} // namespace liaison
