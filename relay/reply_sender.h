#pragma once
// Sending the typed text or its translation to the relay.

#include "net/cancel_token.h"
#include "relay/relay_address.h"
#include "relay/relay_ports.h"

#include <memory>
#include <optional>

namespace liaison {

enum class SendOutcome { Sent, NothingToSend, NotSent };

// A send in three steps, so the fetch can run off the UI thread:
// prepareReply reads the form (UI thread), deliverReply fetches (any
// thread), finishReply clears the input (UI thread) once the relay answered.
struct PreparedReply {
    GbkText url;   // empty when no account was looked up yet
    GbkText input; // the input box as it was when the send began
};
// Nothing when neither radio is chosen or the input line is empty (an
// empty reply would put an empty bubble in the customer's chat; a reply of
// spaces is the operator's and goes as typed).
std::optional<PreparedReply> prepareReply(ReplyForm& form, const RelayAddress& relay);
// True when a response (any status) came back.
bool deliverReply(const GbkText& url, const std::shared_ptr<CancelToken>& cancel);
// The input is the operator's work: it is cleared only if it still holds
// exactly what was sent from (they may have started the next reply).
void finishReply(ReplyForm& form, const PreparedReply& reply);

// The three at once, on the calling thread. The input box is cleared only
// when the request reached the relay (a response arrived, whatever its
// status).
SendOutcome sendReply(ReplyForm& form, const RelayAddress& relay, const std::shared_ptr<CancelToken>& cancel = {});
// "sent", "nothing to send", "not sent", for the log.
const char* describe(SendOutcome outcome);

} // namespace liaison
