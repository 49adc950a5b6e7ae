// Typing into the real window against a translation service of a chosen
// latency: the relay simulator's demo translator, delayed or hung, on
// 127.0.0.1, and the program on the display of DISPLAY. Timed keys go in
// through the XTest extension from this process, so their instants are
// known to the millisecond (an xdotool start alone takes 60-120 ms on a
// busy machine); the untimed steps use xdotool.
//
//   (a) a reply typed at 8 keys a second: the translation requests it costs
//       and how long after the last key the panes settle;
//   (b) the service hung: how soon F2 hides and shows the window and a typed
//       key is taken, beside the same with the service answering;
//   (c) send mode "send the translation", Enter right after the last key:
//       what reaches the relay and how long after Enter; and with a service
//       that refuses (429), that nothing is sent.
//
// Run by hand, not by CTest: bench_typing [--repetitions N] [--service-ms N]
// [--verbose]. Prints every repetition and a table of medians and worsts;
// exits 1 only when the program could not be driven at all.

#include "bench/map_notices.h"
#include "stress_harness.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace {

using namespace liaison::test;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using relaysim::FaultKind;
using relaysim::RecordedRequest;

const std::string kTranslatePath = "/translate_a/single";
const std::string kFromChinese = kTranslatePath + "?client=gtx&sl=zh-CN&tl=en&dt=t&q=";
// Twenty characters the demo translator does not know: it answers
// "[untranslated] " and the text, so every answer shows what was asked.
// Each repetition types another one: the program keeps its translations,
// and an answer it already has would ask the service nothing.
std::string replyFor(int rep)
{
    static const std::array<const char*, 8> verbs{"ship", "send", "post", "move", "pack", "mail", "take", "load"};
    static const std::array<const char*, 8> whens{"soon", "late", "fast", "next", "then", "here", "over", "back"};
    const auto n = static_cast<std::size_t>(rep - 1);
    return std::string("we will ") + verbs[n % 8] + " it " + whens[(n / 8) % 8];
}
const std::string kUnknown = "[untranslated] ";
// Longer than the typing pause plus one answer: no request follows when
// nothing came for this long.
constexpr auto kQuiet = 1500ms;

struct Options {
    int repetitions = 5;
    int serviceMs = 300;
    bool verbose = false;
};

double msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Our instants on the simulator's clock (whole milliseconds since it
// started), to set them beside the arrivals it records.
class SimClock {
public:
    explicit SimClock(const relaysim::RelaySimulator& sim)
        : m_origin(Clock::now() - std::chrono::milliseconds(sim.nowMs()))
    {
    }
    double at(Clock::time_point t) const { return msBetween(m_origin, t); }

private:
    Clock::time_point m_origin;
};

using liaison::bench::MapNotices;

// Key presses through XTest on a connection of our own: each returns once
// the server has taken the key, so the instant before the call is when the
// key was pressed, give or take a round trip.
class FakeKeyboard {
public:
    // X key symbols of the keys used here.
    static constexpr xcb_keysym_t kF2 = 0xFFBF;
    static constexpr xcb_keysym_t kReturn = 0xFF0D;

    FakeKeyboard()
        : m_connection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_connection))
            return;
        const xcb_setup_t* setup = xcb_get_setup(m_connection);
        m_first = setup->min_keycode;
        const int count = setup->max_keycode - setup->min_keycode + 1;
        xcb_get_keyboard_mapping_reply_t* mapping = xcb_get_keyboard_mapping_reply(
            m_connection, xcb_get_keyboard_mapping(m_connection, m_first, count), nullptr);
        if (!mapping)
            return;
        m_perCode = mapping->keysyms_per_keycode;
        const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(mapping);
        m_symbols.assign(symbols, symbols + xcb_get_keyboard_mapping_keysyms_length(mapping));
        std::free(mapping);
        m_ok = m_perCode > 0;
    }
    ~FakeKeyboard() { xcb_disconnect(m_connection); }
    FakeKeyboard(const FakeKeyboard&) = delete;
    FakeKeyboard& operator=(const FakeKeyboard&) = delete;

    bool ok() const { return m_ok; }

    // Presses and releases the unshifted key of `symbol` (lower-case ASCII
    // letters and space are their own symbols). False when no key has it.
    bool tap(xcb_keysym_t symbol)
    {
        const xcb_keycode_t code = keycodeOf(symbol);
        if (code == 0)
            return false;
        xcb_test_fake_input(m_connection, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(m_connection, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        // A round trip: both are on the server when it answers.
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
        return !xcb_connection_has_error(m_connection);
    }

private:
    xcb_keycode_t keycodeOf(xcb_keysym_t symbol) const
    {
        for (std::size_t i = 0; i < m_symbols.size(); i += m_perCode)
            if (m_symbols[i] == symbol)
                return static_cast<xcb_keycode_t>(m_first + i / m_perCode);
        return 0;
    }

    xcb_connection_t* m_connection;
    xcb_keycode_t m_first = 0;
    std::size_t m_perCode = 0;
    std::vector<xcb_keysym_t> m_symbols;
    bool m_ok = false;
};

// Median and worst of one figure over the repetitions.
struct Series {
    std::vector<double> values;
    int missing = 0; // repetitions where the event never came

    void add(std::optional<double> value)
    {
        if (value)
            values.push_back(*value);
        else
            ++missing;
    }
    double median() const
    {
        std::vector<double> v = values;
        std::sort(v.begin(), v.end());
        if (v.empty())
            return 0;
        return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    }
    double worst() const { return values.empty() ? 0 : *std::max_element(values.begin(), values.end()); }
};

bool xdotool(const std::string& arguments)
{
    return runCommand("xdotool " + arguments);
}

std::string percentDecoded(const std::string& text)
{
    const auto hex = [](char c) {
        return c >= '0' && c <= '9' ? c - '0'
            : c >= 'A' && c <= 'F'  ? c - 'A' + 10
            : c >= 'a' && c <= 'f'  ? c - 'a' + 10
                                    : -1;
    };
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
            out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// A translation request as a person reads it: "zh>en 'text'".
std::string describe(const RecordedRequest& request)
{
    const bool fromChinese = request.target.rfind(kFromChinese, 0) == 0;
    const std::size_t q = request.target.find("&q=");
    const std::string text = q == std::string::npos ? request.target : percentDecoded(request.target.substr(q + 3));
    return std::string(fromChinese ? "zh>en" : "en>zh") + " '" + text + "'";
}

std::vector<RecordedRequest> translationsSince(StressProgram& p, double fromMs)
{
    std::vector<RecordedRequest> found;
    for (const RecordedRequest& request : p.requestsTo(kTranslatePath))
        if (static_cast<double>(request.ms) >= fromMs - 1)
            found.push_back(request);
    return found;
}

// Until neither a key since `sinceMs` (simulator clock) nor a translation
// request came for kQuiet; false when requests still came after `limit`.
bool waitForQuiet(StressProgram& p, double sinceMs, std::chrono::milliseconds limit)
{
    const SimClock clock(p.sim());
    return waitFor(
        [&] {
            const auto all = p.requestsTo(kTranslatePath);
            const double latest = all.empty() ? sinceMs : std::max(sinceMs, static_cast<double>(all.back().ms));
            return clock.at(Clock::now()) - latest >= static_cast<double>(kQuiet.count());
        },
        limit);
}

bool ensureFocus(StressProgram& p)
{
    const auto focused = [&] { return focusedWindow() == p.windowId(); };
    return focused() || (p.clickInput() && waitFor(focused, 5s));
}

// Empties the input (the panes follow without a request) and waits until
// the chains are quiet.
void clearInput(StressProgram& p)
{
    ensureFocus(p);
    xdotool("key ctrl+a BackSpace");
    waitForQuiet(p, SimClock(p.sim()).at(Clock::now()), 20s);
}

struct Typed {
    Clock::time_point firstKey;
    Clock::time_point lastKey;
};

// `text` (lower-case letters and spaces) at 8 keys a second, each key on
// its own 125 ms mark.
std::optional<Typed> typeAtEightKeysASecond(FakeKeyboard& keys, const std::string& text)
{
    Typed typed;
    typed.firstKey = Clock::now();
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::this_thread::sleep_until(typed.firstKey + i * 125ms);
        typed.lastKey = Clock::now();
        if (!keys.tap(static_cast<unsigned char>(text[i])))
            return std::nullopt;
    }
    return typed;
}

relaysim::Fault serviceAnswering(int ms)
{
    relaysim::Fault f = fault(FaultKind::Delay);
    f.delayMs = ms;
    return f;
}

void printRequests(StressProgram& p, double fromMs, double zeroMs, const char* zeroName)
{
    for (const RecordedRequest& request : translationsSince(p, fromMs))
        std::printf("        %+7.0f ms from %s: %s\n", static_cast<double>(request.ms) - zeroMs, zeroName,
            describe(request).c_str());
}

// ---- (a) -------------------------------------------------------------------

struct TypingFigures {
    Series requests;
    Series settledMs;
    int finalTextRight = 0;
};

void measureTyping(StressProgram& p, FakeKeyboard& keys, const Options& options, TypingFigures& figures)
{
    for (int rep = 1; rep <= options.repetitions; ++rep) {
        const std::string reply = replyFor(rep);
        const std::string finalInput = kFromChinese + percentEncoded(reply);
        const std::string finalBack = translationFromEnglish(kUnknown + reply);
        ensureFocus(p);
        const SimClock clock(p.sim());
        const auto typed = typeAtEightKeysASecond(keys, reply);
        if (!typed) {
            std::printf("  (a) %d: xdotool failed\n", rep);
            figures.requests.add(std::nullopt);
            figures.settledMs.add(std::nullopt);
            continue;
        }
        const double first = clock.at(typed->firstKey);
        const double last = clock.at(typed->lastKey);
        const bool quiet = waitForQuiet(p, last, 30s);
        const auto made = translationsSince(p, first);
        // Settled: the last request of the burst answered, i.e. its arrival
        // plus the service's latency; it must be the back-translation of
        // the whole reply's English, else the panes settled on something else.
        const bool rightEnd
            = made.size() >= 2 && made[made.size() - 2].target == finalInput && made.back().target == finalBack;
        figures.requests.add(static_cast<double>(made.size()));
        std::optional<double> settled;
        if (quiet && !made.empty())
            settled = static_cast<double>(made.back().ms) + options.serviceMs - last;
        figures.settledMs.add(settled);
        if (rightEnd)
            ++figures.finalTextRight;
        std::printf("  (a) %d: %zu requests, settled %s ms after the last key (typing took %.0f ms)%s%s\n", rep,
            made.size(), settled ? std::to_string(static_cast<int>(*settled)).c_str() : "never", last - first,
            rightEnd ? "" : ", NOT on the whole reply's translation",
            quiet ? "" : ", requests still coming after 30 s");
        if (options.verbose || !rightEnd)
            printRequests(p, first, last, "last key");
        clearInput(p);
    }
}

// ---- (b) -------------------------------------------------------------------

struct HotKeyFigures {
    Series hideMs;
    Series showMs;
    Series keyThenHideMs;
    Series keyToRequestMs; // hung only: the typed text's own request
};

std::optional<double> pressF2AndWait(FakeKeyboard& keys, MapNotices& events, long window, bool mapped)
{
    events.forgetPending();
    const auto pressed = Clock::now();
    if (!keys.tap(FakeKeyboard::kF2))
        return std::nullopt;
    const auto when = events.waitFor(window, mapped, 15s);
    if (!when)
        return std::nullopt;
    return msBetween(pressed, *when);
}

void measureHotKey(
    StressProgram& p, FakeKeyboard& keys, MapNotices& events, const Options& options, bool hung, HotKeyFigures& figures)
{
    const long window = p.windowId();
    const char* name = hung ? "hung" : "answering";
    for (int rep = 1; rep <= options.repetitions; ++rep) {
        p.sim().setFault(kTranslatePath, hung ? fault(FaultKind::Hang) : serviceAnswering(options.serviceMs));
        ensureFocus(p);
        const SimClock clock(p.sim());
        // Letters of their own for each repetition and service, so no text
        // is one the program already has a translation of.
        const auto offset = static_cast<char>((rep - 1) % 13 + (hung ? 13 : 0));
        const char first = static_cast<char>('a' + offset);
        const char second = static_cast<char>('z' - offset);
        const auto start = Clock::now();
        keys.tap(first);
        std::this_thread::sleep_for(300ms);
        const auto hide = pressF2AndWait(keys, events, window, false);
        std::this_thread::sleep_for(300ms);
        const auto show = pressF2AndWait(keys, events, window, true);
        std::this_thread::sleep_for(300ms);
        ensureFocus(p);

        // A key, then F2 at once: X events are handled in order, so the
        // window unmaps only after the key was taken.
        events.forgetPending();
        const auto keyed = Clock::now();
        keys.tap(second);
        keys.tap(FakeKeyboard::kF2);
        const auto hidden = events.waitFor(window, false, 15s);
        std::optional<double> keyThenHide;
        if (hidden)
            keyThenHide = msBetween(keyed, *hidden);
        std::this_thread::sleep_for(300ms);
        const auto reshown = pressF2AndWait(keys, events, window, true);

        std::optional<double> keyToRequest;
        if (hung) {
            // One request per chain at a time: the new text waits for the
            // hung one to give up.
            const std::string target = kFromChinese + percentEncoded(std::string{first, second});
            const double keyedMs = clock.at(keyed);
            const auto asked = [&]() -> std::optional<double> {
                for (const RecordedRequest& request : p.requestsTo(target))
                    if (static_cast<double>(request.ms) >= keyedMs - 1)
                        return static_cast<double>(request.ms) - keyedMs;
                return std::nullopt;
            };
            if (waitFor([&] { return asked().has_value(); }, 10s))
                keyToRequest = asked();
        }
        figures.hideMs.add(hide);
        figures.showMs.add(show);
        figures.keyThenHideMs.add(keyThenHide);
        if (hung)
            figures.keyToRequestMs.add(keyToRequest);
        const auto shown = [](const std::optional<double>& v) {
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, "%.1f", v.value_or(0));
            return v ? std::string(buffer) : std::string("never");
        };
        std::printf("  (b) %s %d: F2 hid in %s ms, showed in %s ms; key then F2 hid in %s ms (shown again: %s)", name,
            rep, shown(hide).c_str(), shown(show).c_str(), shown(keyThenHide).c_str(), reshown ? "yes" : "NO");
        if (hung)
            std::printf("; the key's text was asked for %s ms after the key", shown(keyToRequest).c_str());
        std::printf("\n");
        if (options.verbose)
            printRequests(p, clock.at(start), clock.at(start), "first key");

        // Back to an empty input and a service that answers; a hang is
        // released only by a reset, which also forgets the request log.
        if (hung)
            p.sim().reset();
        p.sim().setFault(kTranslatePath, serviceAnswering(options.serviceMs));
        if (p.visibleWindowCount() == 0)
            pressF2AndWait(keys, events, window, true);
        clearInput(p);
    }
}

// ---- (c) -------------------------------------------------------------------

struct SendFigures {
    Series enterToSendMs;
    int wholeTranslationSent = 0;
    int refusedSends = 0;     // with the service refusing: replies that went out anyway
    int refusedKeptInput = 0; // ... and where the input still held the reply afterwards
};

void measureSend(StressProgram& p, FakeKeyboard& keys, const Options& options, SendFigures& figures)
{
    const std::string send = p.relayPath("send.asp");
    // Past the typing figures' replies, so none is known yet.
    for (int rep = 1; rep <= options.repetitions; ++rep) {
        const std::string reply = replyFor(options.repetitions + rep);
        const std::string expected = send + "?id=admin&key=" + percentEncoded(kUnknown + reply);
        ensureFocus(p);
        const SimClock clock(p.sim());
        const std::size_t before = p.countOf(send);
        const auto typed = typeAtEightKeysASecond(keys, reply);
        const auto enter = Clock::now();
        keys.tap(FakeKeyboard::kReturn);
        std::optional<double> enterToSend;
        bool whole = false;
        std::string sent = "nothing";
        if (typed && waitFor([&] { return p.countOf(send) > before; }, 15s)) {
            const RecordedRequest request = p.requestsTo(send)[before];
            enterToSend = static_cast<double>(request.ms) - clock.at(enter);
            whole = request.target == expected;
            sent = "'" + percentDecoded(request.target.substr(request.target.find("key=") + 4)) + "'";
        }
        figures.enterToSendMs.add(enterToSend);
        if (whole)
            ++figures.wholeTranslationSent;
        std::printf("  (c) %d: sent %s, %s ms after Enter%s\n", rep, sent.c_str(),
            enterToSend ? std::to_string(static_cast<int>(*enterToSend)).c_str() : "never",
            whole ? "" : " (NOT the whole reply's translation)");
        if (options.verbose || !whole)
            printRequests(p, clock.at(typed ? typed->firstKey : enter), clock.at(enter), "Enter");
        // The program empties the input after a send; make sure before the next.
        clearInput(p);
    }

    // A service that refuses: Enter sends nothing and the reply stays.
    for (int rep = 1; rep <= options.repetitions; ++rep) {
        // Another each time: once the service is back it answers the last
        // one, which the program then has.
        const std::string refusedReply = "ok " + std::string(static_cast<std::size_t>(rep), 'k');
        p.sim().setFault(kTranslatePath, fault(FaultKind::Status, 429));
        ensureFocus(p);
        const std::size_t before = p.countOf(send);
        typeText(refusedReply);
        pressKey("Return");
        const bool wentOut = waitFor([&] { return p.countOf(send) > before; }, 3s);
        if (wentOut)
            ++figures.refusedSends;
        // The service is back; a request for the reply's text shows the
        // input still holds it (the retry after Enter, or this clear's
        // absence of one).
        p.sim().setFault(kTranslatePath, serviceAnswering(options.serviceMs));
        const std::string again = kFromChinese + percentEncoded(refusedReply);
        const std::size_t asked = p.countOf(again);
        ensureFocus(p);
        xdotool("key End space BackSpace"); // an edit that leaves the text as it was
        const bool kept = waitFor([&] { return p.countOf(again) > asked; }, 3s);
        if (kept)
            ++figures.refusedKeptInput;
        std::printf("  (c) 429 %d: %s, input %s\n", rep, wentOut ? "a reply WENT OUT" : "nothing sent",
            kept ? "kept the reply" : "did NOT keep the reply");
        clearInput(p);
    }
}

void row(const char* name, const Series& series, const char* target, const char* before, const char* unit = "ms",
    int decimals = 0)
{
    std::string median = "-", worst = "-";
    if (!series.values.empty()) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.*f %s", decimals, series.median(), unit);
        median = buffer;
        std::snprintf(buffer, sizeof buffer, "%.*f %s", decimals, series.worst(), unit);
        worst = buffer;
    }
    if (series.missing > 0)
        worst += " (" + std::to_string(series.missing) + " never)";
    std::printf("| %s | %s | %s | %s | %s |\n", name, median.c_str(), worst.c_str(), target, before);
}

// The machine is shared: its load goes beside the figures.
std::string loadAverage()
{
    return commandOutput("cut -d' ' -f1-3 /proc/loadavg");
}

bool parse(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--verbose")
            options.verbose = true;
        else if (arg == "--repetitions" && i + 1 < argc)
            options.repetitions = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--service-ms" && i + 1 < argc)
            options.serviceMs = std::max(0, std::atoi(argv[++i]));
        else
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr, "usage: %s [--repetitions N] [--service-ms N] [--verbose]\n", argv[0]);
        return 2;
    }
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "needs an X display: source tools/common.sh; liaison_start_xvfb\n");
        return 2;
    }
    MapNotices events;
    FakeKeyboard keys;
    if (!events.ok() || !keys.ok()) {
        std::fprintf(stderr, "cannot connect to the display\n");
        return 1;
    }

    StressProgram p;
    p.writeSettings(StressProgram::SendMode::Translation);
    if (const auto launched = p.launch(); !launched) {
        std::fprintf(stderr, "launch: %s\n", launched.message());
        return 1;
    }
    if (const auto looked = p.lookUpAndWaitForFirstPoll(); !looked) {
        std::fprintf(stderr, "lookup: %s\n", looked.message());
        return 1;
    }
    p.sim().setFault(kTranslatePath, serviceAnswering(options.serviceMs));
    if (!(p.clickInput() && ensureFocus(p))) {
        std::fprintf(stderr, "the input box did not take the focus\n");
        return 1;
    }
    std::this_thread::sleep_for(500ms); // the click's double-click window
    std::printf("bench_typing: %d repetitions, service answering in %d ms, load average %s", options.repetitions,
        options.serviceMs, loadAverage().c_str());

    TypingFigures typing;
    measureTyping(p, keys, options, typing);
    HotKeyFigures answering, hung;
    measureHotKey(p, keys, events, options, false, answering);
    measureHotKey(p, keys, events, options, true, hung);
    SendFigures sending;
    measureSend(p, keys, options, sending);

    std::printf("load average at the end %s", loadAverage().c_str());
    const std::string reps = std::to_string(options.repetitions);
    std::printf("\n| Figure | median | worst | target | before (earlier build) |\n|---|---|---|---|---|\n");
    row("(a) translation requests, first key to settled", typing.requests, "≤ 8", "40", "requests");
    row("(a) panes settled after the last key", typing.settledMs, "≤ 1000 ms", "5,600 ms");
    std::printf(
        "| (a) settled on the whole reply's translation | %d of %s | | | |\n", typing.finalTextRight, reps.c_str());
    row("(b) F2 until hidden, service answering", answering.hideMs, "", "", "ms", 1);
    row("(b) F2 until hidden, service hung", hung.hideMs, "≤ 100 ms", "3,700 ms (2 s service)", "ms", 1);
    row("(b) F2 until shown, service answering", answering.showMs, "", "", "ms", 1);
    row("(b) F2 until shown, service hung", hung.showMs, "≤ 100 ms", "", "ms", 1);
    row("(b) key then F2 until hidden, service answering", answering.keyThenHideMs, "", "", "ms", 1);
    row("(b) key then F2 until hidden, service hung", hung.keyThenHideMs, "≤ 100 ms", "up to 10,000 ms", "ms", 1);
    row("(b) hung: key until its text is asked for", hung.keyToRequestMs, "", "");
    row("(c) Enter until the send request", sending.enterToSendMs, "", "");
    std::printf(
        "| (c) whole reply's translation sent | %d of %s | | all | |\n", sending.wholeTranslationSent, reps.c_str());
    std::printf("| (c) 429 service: replies sent anyway | %d of %s | | 0 | an empty text |\n", sending.refusedSends,
        reps.c_str());
    std::printf(
        "| (c) 429 service: input kept the reply | %d of %s | | all | |\n", sending.refusedKeptInput, reps.c_str());
    return 0;
}
