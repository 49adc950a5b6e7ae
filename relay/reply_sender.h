#pragma once
// Sending the typed text or its translation to the relay.

#include "net/cancel_token.h"
#include "relay/relay_address.h"
#include "relay/relay_ports.h"

#include <memory>

namespace liaison {

enum class SendOutcome { Sent, NothingToSend, NotSent };

// Sends as the radios choose. The input box is cleared only when the
// request reached the relay (a response arrived, whatever its status).
SendOutcome sendReply(ReplyForm& form, const RelayAddress& relay, const std::shared_ptr<CancelToken>& cancel = {});
// "sent", "nothing to send", "not sent", for the log.
const char* describe(SendOutcome outcome);

} // namespace liaison
