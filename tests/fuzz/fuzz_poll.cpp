// The poll's channel steps over arbitrary relay answers: a run of polls, each
// answer made of fuzz bytes with or without the marker, or a failed fetch.
// Whatever arrives, entries have their shape, messages their limits, a
// message never logs twice in a row, and the last-answer files follow.

#include "relay/relay_poll.h"
#include "tests/fuzz/fuzz_check.h"
#include "text/codepage.h"
#include "text/file_ops.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

using namespace liaison;

namespace {

// Serves as both the chat view and the sound player. It keeps every chat entry and customer-pane
// message in order and counts the window calls; sounds are dropped.
struct Recorder final : ChatView, SoundPlayer {
    std::vector<GbkText> entries;
    std::vector<GbkText> customerPane;
    int visible = 0;
    int restored = 0;
    void appendChatLog(const GbkText& entry) override { entries.push_back(entry); }
    void setCustomerOriginal(const GbkText& message) override { customerPane.push_back(message); }
    void makeWindowVisible() override { ++visible; }
    void showWindowNormal() override { ++restored; }
    void play(const GbkText&) override {}
};

// Returns one fixed moment, so checkEntry can rebuild the exact timestamp that pollRelayOnce
// wrote.
struct FixedClock final : Clock {
    LocalMoment now() const override { return {2019, 3, 7, 14, 5, 9}; }
};

// Runs its body once per process: it makes a fresh directory, under /dev/shm when that is
// writable, and changes into it, so the relative me.txt and you.txt land there.
void enterScratchDirectory()
{
    static const bool entered = [] {
        std::string pattern
            = access("/dev/shm", W_OK) == 0 ? "/dev/shm/liaison-poll-XXXXXX" : "/tmp/liaison-poll-XXXXXX";
        FUZZ_CHECK(mkdtemp(pattern.data()) != nullptr);
        FUZZ_CHECK(chdir(pattern.c_str()) == 0);
        return true;
    }();
    (void)entered;
}

// Hands out fuzz bytes in order; once they run out, byte() gives 0 and bytes() an empty string.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size)
        : m_data(data)
        , m_size(size)
    {
    }
    bool done() const { return m_pos >= m_size; }
    std::uint8_t byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    std::string bytes(std::size_t n)
    {
        // m_pos never passes m_size, because byte() only advances below it and this clamp limits
        // the rest, so the subtraction cannot wrap.
        n = std::min(n, m_size - m_pos);
        std::string out(reinterpret_cast<const char*>(m_data + m_pos), n);
        m_pos += n;
        return out;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

// One answer: failed, or fuzz bytes with the marker put in somewhere.
ByteBuffer nextAnswer(Reader& in)
{
    // Bit 0 set means a failed fetch (an empty buffer). Otherwise the next byte gives the body
    // length (0 to 255), and bit 1 inserts the marker at kind >> 2, clamped to the body's end. For
    // example, kind 0x0A puts it at offset 2.
    const std::uint8_t kind = in.byte();
    if (kind & 1)
        return {};
    std::string body = in.bytes(in.byte());
    if (kind & 2)
        body.insert(std::min<std::size_t>(kind >> 2, body.size()), "[tobrin]");
    return body;
}

void checkEntry(const GbkText& entry, std::string_view prefix, const GbkText& message)
{
    // An entry is the prefix, the timestamp and CR LF, then the message, then two CR LFs.
    const std::string expected
        = std::string(prefix) + nowText(FixedClock()).bytes() + "\r\n" + message.bytes() + "\r\n\r\n";
    FUZZ_CHECK(entry.bytes() == expected);
    // 1 to 199 counted as the limit counts (a four-byte character as two):
    // never more than twice that in bytes.
    FUZZ_CHECK(textLength(message) >= 1 && textLength(message) <= 199);
    FUZZ_CHECK(message.size() <= 2 * 199);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    enterScratchDirectory();
    // Each input starts with neither answer file present, so one input's run does not depend on
    // the one before.
    unlink("me.txt");
    unlink("you.txt");

    RelayAddress relay;
    relay.set(GbkText("http://relay.invalid/acct/"));
    ChannelState state;
    Recorder view;
    const FixedClock clock;
    // The GBK bytes of the two prefixes tell an operator entry from a customer entry.
    const std::string me = "我： "_gbk.bytes();
    const std::string you = "客： "_gbk.bytes();

    Reader in(data, size);
    GbkText lastOperatorLogged, lastCustomerLogged;
    // At most 16 polls per input. The same ChannelState carries over from poll to poll, so repeats
    // are checked across polls.
    for (int poll = 0; poll < 16 && !in.done(); ++poll) {
        const ByteBuffer operatorBody = nextAnswer(in);
        const ByteBuffer customerBody = nextAnswer(in);
        PollContext context{relay, state, view, view, clock, 0};
        // Answers the customer body for a URL ending in api2.asp and the operator body for any
        // other.
        context.fetch
            = [&](const GbkText& url) { return url.view().ends_with("api2.asp") ? customerBody : operatorBody; };
        const std::size_t entriesBefore = view.entries.size();
        const std::size_t paneBefore = view.customerPane.size();
        const bool logged = pollRelayOnce(context);

        const std::size_t added = view.entries.size() - entriesBefore;
        FUZZ_CHECK(added <= 2);
        // pollRelayOnce reports true exactly when it added at least one entry.
        FUZZ_CHECK(logged == (added > 0));
        std::size_t next = entriesBefore;
        // An operator entry, when there is one, comes before the customer entry.
        if (next < view.entries.size() && view.entries[next].view().starts_with(me)) {
            checkEntry(view.entries[next], me, state.shownOperatorText);
            FUZZ_CHECK(!(state.shownOperatorText == lastOperatorLogged));
            lastOperatorLogged = state.shownOperatorText;
            ++next;
        }
        if (next < view.entries.size()) {
            checkEntry(view.entries[next], you, state.shownCustomerText);
            FUZZ_CHECK(!(state.shownCustomerText == lastCustomerLogged));
            lastCustomerLogged = state.shownCustomerText;
            // Each customer entry goes with exactly one pane update carrying the same text;
            // without an entry the pane is left alone.
            FUZZ_CHECK(view.customerPane.size() == paneBefore + 1);
            FUZZ_CHECK(view.customerPane.back() == state.shownCustomerText);
            ++next;
        } else {
            FUZZ_CHECK(view.customerPane.size() == paneBefore);
        }
        FUZZ_CHECK(next == view.entries.size());
        // Every call that makes the window visible is matched by one that shows it normal.
        FUZZ_CHECK(view.visible == view.restored);

        // The files hold this poll's answers, whatever happened.
        FUZZ_CHECK(readTextFile(GbkText("me.txt")) == utf8ToGbk(operatorBody));
        FUZZ_CHECK(readTextFile(GbkText("you.txt")) == utf8ToGbk(customerBody));
    }
    return 0;
}
