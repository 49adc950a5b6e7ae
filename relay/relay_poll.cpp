#include "relay/relay_poll.h"

#include "net/http_get.h"
#include "text/codepage.h"
#include "text/diagnostic_log.h"
#include "text/file_ops.h"

#include <chrono>
#include <thread>

namespace liaison {

namespace {

// A message is only accepted below this length (textLength: bytes, a
// four-byte character counted as two like a Chinese one, so no script gets
// less room than Chinese).
constexpr std::size_t kMessageLimit = 200;

// A relay page carries one short message. Reading a misbehaving relay's
// endless answer further only costs memory: the two pages, their
// conversions and the last-answer files each hold a copy.
constexpr std::size_t kRelayPageCap = 1024 * 1024;

HttpResult fetchRelayPage(const GbkText& url, const std::shared_ptr<CancelToken>& cancel)
{
    HttpOptions options;
    options.bodyCap = kRelayPageCap;
    options.cancel = cancel;
    return httpFetch(url, options);
}

// One line when the relay stops answering (or fails in a new way) and one
// when it answers again; nothing while the state stays the same.
void noteRelayState(HttpFailure& last, HttpFailure now)
{
    if (now == last || now == HttpFailure::Cancelled)
        return;
    if (now == HttpFailure::None)
        diag::info("relay", "relay answers again");
    else
        diag::warning("relay", std::string("relay fetch failed: ") + describe(now));
    last = now;
}

const GbkText& relayMarker()
{
    static const GbkText marker("[tobrin]");
    return marker;
}

struct Channel {
    GbkText answerFile;
    GbkText prefix;
    GbkText& lastText;
    GbkText& shownText;
};

GbkText chatEntry(const GbkText& prefix, const GbkText& message, const Clock& clock)
{
    return joinTexts({prefix, nowText(clock), GbkText("\r\n"), message, GbkText("\r\n\r\n")});
}

// The channel steps. True when the message is new and goes to the log; it
// is then the channel's shown text.
bool acceptMessage(const Channel& channel, const GbkText& answer)
{
    // The marker search must walk characters like the removal: "[" can be
    // the second byte of a character, and such bytes are no marker.
    GbkText message = replaceText(answer, relayMarker());
    if (message.size() == answer.size())
        return false;
    if (textEquals(answer, readTextFile(channel.answerFile)))
        return false;
    channel.lastText = std::move(message);
    const std::size_t length = textLength(channel.lastText);
    if (length == 0 || length >= kMessageLimit)
        return false;
    const bool isNew = !textEquals(channel.lastText, channel.shownText);
    channel.shownText = channel.lastText;
    return isNew;
}

// Leaves the file alone when it already holds the answer: the answer rarely
// changes, and an atomic, flushed rewrite every three seconds is wasted disk
// work that shows as most of a poll's cost.
void keepAnswer(const GbkText& file, const GbkText& answer)
{
    if (readWholeFile(file) == answer.bytes() && (!answer.empty() || fileExists(file)))
        return;
    writeWholeFile(file, textToBytes(answer));
}

} // namespace

bool pollRelayOnce(PollContext& context)
{
    // One read of the address serves both fetches, so a lookup in between
    // cannot pair the operator page of one account with another's customer.
    const GbkText base = context.relay.get();
    HttpFailure failure = HttpFailure::None;
    const auto fetch = [&context, &failure](const GbkText& url) {
        if (context.fetch)
            return context.fetch(url);
        HttpResult result = fetchRelayPage(url, context.cancel);
        if (failure == HttpFailure::None)
            failure = result.failure;
        return std::move(result.body);
    };
    const GbkText operatorAnswer = utf8ToGbk(fetch(base + GbkText("api.asp")));
    const GbkText customerAnswer = utf8ToGbk(fetch(base + GbkText("api2.asp")));
    // Before an account is looked up there is no relay to fail.
    if (!base.empty())
        noteRelayState(context.state.relayFailure, failure);

    ChannelState& state = context.state;
    const Channel operatorChannel{GbkText("me.txt"), "我： "_gbk, state.lastOperatorText, state.shownOperatorText};
    const Channel customerChannel{GbkText("you.txt"), "客： "_gbk, state.lastCustomerText, state.shownCustomerText};
    bool logged = false;

    if (acceptMessage(operatorChannel, operatorAnswer)) {
        const GbkText& message = state.shownOperatorText;
        context.view.appendChatLog(chatEntry(operatorChannel.prefix, message, context.clock));
        context.sounds.play(GbkText("chat2.mp3"));
        logged = true;
    }

    if (acceptMessage(customerChannel, customerAnswer)) {
        const GbkText message = state.shownCustomerText;
        context.view.appendChatLog(chatEntry(customerChannel.prefix, message, context.clock));
        context.view.setCustomerOriginal(message);
        context.sounds.play(GbkText("chat.mp3"));
        context.view.makeWindowVisible();
        if (context.restoreDelayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(context.restoreDelayMs));
        context.view.showWindowNormal();
        logged = true;
    }

    keepAnswer(operatorChannel.answerFile, operatorAnswer);
    keepAnswer(customerChannel.answerFile, customerAnswer);
    return logged;
}

} // namespace liaison
