#include "recorders.h"
#include "relay/relay_poll.h"
#include "support/simulator_fixture.h"
#include "support/test_support.h"
#include "text/codepage.h"
#include "text/file_ops.h"

#include <gtest/gtest.h>

#include <optional>

namespace liaison::test {
namespace {

using relaysim::Fault;
using relaysim::FaultKind;

// GBK bytes of the entry prefixes and of nowText() at the fake clock's
// default moment, 2019-03-07 14:05:09.
const std::string kOperatorPrefix = "\xCE\xD2\xA3\xBA\x20";
const std::string kCustomerPrefix = "\xBF\xCD\xA3\xBA\x20";
const std::string kNow = "2019\xC4\xEA"
                         "3\xD4\xC2"
                         "7\xC8\xD5"
                         "14\xCA\xB1"
                         "5\xB7\xD6"
                         "9\xC3\xEB";
const std::string kNi = "\xE4\xBD\xA0"; // 你 in UTF-8; C4 E3 in GBK

std::string entry(const std::string& prefix, const std::string& gbkMessage)
{
    return prefix + kNow + "\r\n" + gbkMessage + "\r\n\r\n";
}

std::string repeat(const std::string& piece, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

class RelayPollTest : public TempProgramDirTest {
protected:
    void SetUp() override
    {
        simulator().reset();
        relay.set(GbkText(simulator().baseUrl() + "relay/acc/"));
    }

    bool poll()
    {
        PollContext context{relay, state, view, sounds, clock, 0};
        return pollRelayOnce(context);
    }
    void operatorAnswers(const std::string& utf8) { simulator().setAnswer("acc", "api.asp", utf8); }
    void customerAnswers(const std::string& utf8) { simulator().setAnswer("acc", "api2.asp", utf8); }

    // The messages of the entries logged so far, in order (GBK).
    std::vector<std::string> loggedEntries() const
    {
        std::vector<std::string> entries;
        for (const std::string& event : events.events())
            if (event.rfind("log:", 0) == 0)
                entries.push_back(event.substr(4));
        return entries;
    }

    RelayAddress relay;
    ChannelState state;
    EventLog events;
    RecordingView view{events};
    RecordingSounds sounds{events};
    FakeClock clock;
};

// --- What counts as a message ---

struct MarkerCase {
    const char* name;
    std::string answer;                 // UTF-8, as the relay sends it
    std::optional<std::string> message; // GBK, when it is logged
};

// Test names carry the case name, not the bytes of the case.
void PrintTo(const MarkerCase& c, std::ostream* os)
{
    *os << c.name;
}

class MarkerTest : public RelayPollTest, public ::testing::WithParamInterface<MarkerCase> {};

TEST_P(MarkerTest, CustomerAnswerIsLoggedOnlyAsAMarkedMessageOfOneTo199Bytes)
{
    const MarkerCase& c = GetParam();
    customerAnswers(c.answer);

    EXPECT_EQ(poll(), c.message.has_value());

    if (c.message) {
        EXPECT_EQ(loggedEntries(), std::vector<std::string>{entry(kCustomerPrefix, *c.message)});
        EXPECT_EQ(state.shownCustomerText.bytes(), *c.message);
    } else {
        EXPECT_TRUE(events.events().empty());
        EXPECT_TRUE(state.shownCustomerText.empty());
    }
    // Whatever the answer, the file keeps it whole, marker included.
    EXPECT_EQ(TempProgramDir::readNative(programDir.file("you.txt")), utf8ToGbk(c.answer).bytes());
}

INSTANTIATE_TEST_SUITE_P(Answers, MarkerTest,
    ::testing::Values(MarkerCase{"MarkerInTheMiddle", "ab[tobrin]cd", "abcd"},
        MarkerCase{"MarkerRemovedEverywhere", "[tobrin]ab[tobrin]cd", "abcd"},
        MarkerCase{"MarkerAlone", "[tobrin]", std::nullopt},
        MarkerCase{"OtherLetterCaseIsNoMarker", "[TOBRIN]abcd", std::nullopt},
        MarkerCase{"NoMarker", "abcd", std::nullopt}, MarkerCase{"EmptyAnswer", "", std::nullopt},
        MarkerCase{"Ascii199Bytes", "[tobrin]" + std::string(199, 'a'), std::string(199, 'a')},
        MarkerCase{"Ascii200Bytes", "[tobrin]" + std::string(200, 'a'), std::nullopt},
        // Lengths count bytes: 99 Chinese characters and one letter
        // are 199 bytes (298 in UTF-8).
        MarkerCase{"Chinese199GbkBytes", "[tobrin]" + repeat(kNi, 99) + "a", repeat("\xC4\xE3", 99) + "a"},
        MarkerCase{"Chinese200GbkBytes", "[tobrin]" + repeat(kNi, 100), std::nullopt},
        // Beyond GBK a character counts two as well: 99 Hangul syllables
        // (four GB18030 bytes each) and one letter are 199, so a Korean or
        // Arabic customer gets the room a Chinese one gets.
        MarkerCase{"Hangul199", "[tobrin]" + repeat("\xEA\xB0\x90", 99) + "a", repeat("\x82\x37\xD1\x31", 99) + "a"},
        MarkerCase{"Hangul200", "[tobrin]" + repeat("\xEA\xB0\x90", 100), std::nullopt},
        MarkerCase{"Emoji199", "[tobrin]" + repeat("\xF0\x9F\x91\x8D", 99) + "a", repeat("\x94\x39\xD1\x31", 99) + "a"},
        MarkerCase{"EmojiAroundTheMarker", "\xF0\x9F\x91\x8D[tobrin]\xD8\xB4\xD9\x83",
            "\x94\x39\xD1\x31\x81\x31\x85\x32\x81\x31\x86\x37"},
        // The euro sign is one byte, 0x80: the bracket after it is a marker.
        MarkerCase{"EuroSignBeforeTheMarker", "\xE2\x82\xAC[tobrin]5",
            "\x80"
            "5"},
        // U+4E55 is 81 5B in GBK: its second byte is "[", and "[tobrin]"
        // after it is no marker.
        MarkerCase{"BracketAsSecondByteIsNoMarker", "\xE4\xB9\x95tobrin]hello", std::nullopt}),
    [](const ::testing::TestParamInfo<MarkerCase>& info) { return std::string(info.param.name); });

// --- Which answers are new ---

struct SequenceCase {
    const char* name;
    std::vector<std::string> answers; // one a poll; "!500" is an error page
    std::vector<std::string> logged;  // the messages logged, in order
};

void PrintTo(const SequenceCase& c, std::ostream* os)
{
    *os << c.name;
}

class SequenceTest : public RelayPollTest, public ::testing::WithParamInterface<SequenceCase> {};

TEST_P(SequenceTest, LogsEachNewMessageOnceWithOneSound)
{
    const SequenceCase& c = GetParam();
    for (const std::string& answer : c.answers) {
        if (answer == "!500") {
            simulator().setFault("/relay/acc/api2.asp", fault(FaultKind::Status, 500));
        } else {
            simulator().setFault("/relay/acc/api2.asp", fault(FaultKind::None));
            customerAnswers(answer);
        }
        poll();
    }

    std::vector<std::string> expectedEvents;
    for (const std::string& message : c.logged) {
        expectedEvents.insert(expectedEvents.end(),
            {"log:" + entry(kCustomerPrefix, message), "pane:" + message, "sound:chat.mp3", "visible", "normal"});
    }
    EXPECT_EQ(events.events(), expectedEvents);
}

INSTANTIATE_TEST_SUITE_P(Sequences, SequenceTest,
    ::testing::Values(SequenceCase{"SameAnswerTwice", {"[tobrin]A", "[tobrin]A"}, {"A"}},
        SequenceCase{"ABA", {"[tobrin]A", "[tobrin]B", "[tobrin]A"}, {"A", "B", "A"}},
        SequenceCase{"AFailedA", {"[tobrin]A", "!500", "[tobrin]A"}, {"A"}},
        SequenceCase{"AEmptyA", {"[tobrin]A", "", "[tobrin]A"}, {"A"}},
        SequenceCase{"OnlyMarkersMoved", {"[tobrin]A", "A[tobrin]"}, {"A"}},
        SequenceCase{"MarkerAloneKeepsTheLastAccepted", {"[tobrin]A", "[tobrin]", "[tobrin]A"}, {"A"}},
        SequenceCase{
            "TooLongKeepsTheLastAccepted", {"[tobrin]A", "[tobrin]" + std::string(250, 'x'), "[tobrin]A"}, {"A"}}),
    [](const ::testing::TestParamInfo<SequenceCase>& info) { return std::string(info.param.name); });

TEST_F(RelayPollTest, TooLongMessageStillBecomesTheLatestMessage)
{
    customerAnswers("[tobrin]" + std::string(250, 'x'));
    EXPECT_FALSE(poll());
    EXPECT_EQ(state.lastCustomerText.bytes(), std::string(250, 'x'));
    EXPECT_TRUE(state.shownCustomerText.empty());
}

// --- What a poll does to the window, in order ---

TEST_F(RelayPollTest, BothChannelsNewInOnePollLogOperatorFirstWithExactBytes)
{
    operatorAnswers("[tobrin]" + kNi + "ok");
    customerAnswers("[tobrin]Hello");

    EXPECT_TRUE(poll());

    const std::vector<std::string> expected{
        "log:" + entry(kOperatorPrefix, "\xC4\xE3ok"),
        "sound:chat2.mp3",
        "log:" + entry(kCustomerPrefix, "Hello"),
        "pane:Hello",
        "sound:chat.mp3",
        "visible",
        "normal",
    };
    EXPECT_EQ(events.events(), expected);
    EXPECT_EQ(state.shownOperatorText.bytes(), "\xC4\xE3ok");
}

TEST_F(RelayPollTest, OperatorMessageLeavesWindowAndCustomerPaneAlone)
{
    operatorAnswers("[tobrin]thanks");
    EXPECT_TRUE(poll());
    EXPECT_EQ(
        events.events(), (std::vector<std::string>{"log:" + entry(kOperatorPrefix, "thanks"), "sound:chat2.mp3"}));
}

// --- The last-answer files ---

TEST_F(RelayPollTest, EveryPollRewritesBothFilesWithTheConvertedAnswers)
{
    operatorAnswers("[tobrin]" + kNi);
    customerAnswers("no marker " + kNi);
    poll();
    EXPECT_EQ(TempProgramDir::readNative(programDir.file("me.txt")), "[tobrin]\xC4\xE3");
    EXPECT_EQ(TempProgramDir::readNative(programDir.file("you.txt")), "no marker \xC4\xE3");

    simulator().setFault("/relay/acc/api.asp", fault(FaultKind::Status, 500));
    poll();
    // An error page is an answer like any other: its body lands in the file.
    EXPECT_EQ(TempProgramDir::readNative(programDir.file("me.txt")).find("[tobrin]"), std::string::npos);
}

TEST_F(RelayPollTest, EmptyRelayAddressEmptiesBothFilesAndFetchesNothing)
{
    TempProgramDir::writeNative(programDir.file("me.txt"), "[tobrin]old");
    TempProgramDir::writeNative(programDir.file("you.txt"), "[tobrin]older");
    relay.set(GbkText());

    EXPECT_FALSE(poll());

    EXPECT_TRUE(events.events().empty());
    EXPECT_EQ(TempProgramDir::readNative(programDir.file("me.txt")), "");
    EXPECT_EQ(TempProgramDir::readNative(programDir.file("you.txt")), "");
    EXPECT_TRUE(simulator().requests().empty());
}

TEST_F(RelayPollTest, AfterRestartOnlyAnswersChangedMeanwhileAreLogged)
{
    // The files of the previous run; the message texts start empty.
    TempProgramDir::writeNative(programDir.file("me.txt"), "[tobrin]still here");
    TempProgramDir::writeNative(programDir.file("you.txt"), "[tobrin]hi");
    operatorAnswers("[tobrin]still here");
    customerAnswers("[tobrin]written while closed");

    poll();

    EXPECT_EQ(loggedEntries(), std::vector<std::string>{entry(kCustomerPrefix, "written while closed")});
}

TEST_F(RelayPollTest, PollFetchesBothPagesOfTheCurrentAddress)
{
    poll();
    relay.set(GbkText(simulator().baseUrl() + "relay/other/"));
    poll();
    std::vector<std::string> targets;
    for (const auto& request : simulator().requests())
        targets.push_back(request.method + " " + request.target);
    EXPECT_EQ(targets,
        (std::vector<std::string>{"GET /relay/acc/api.asp", "GET /relay/acc/api2.asp", "GET /relay/other/api.asp",
            "GET /relay/other/api2.asp"}));
}

// --- Answers a broken relay may give ---

struct FaultCase {
    const char* name;
    Fault fault;
    bool logged;
};

void PrintTo(const FaultCase& c, std::ostream* os)
{
    *os << c.name;
}

class RelayFaultTest : public RelayPollTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(RelayFaultTest, BrokenCustomerPageNeitherCrashesNorLogsGarbage)
{
    customerAnswers("[tobrin]fine");
    simulator().setFault("/relay/acc/api2.asp", GetParam().fault);

    EXPECT_EQ(poll(), GetParam().logged);

    for (const std::string& logged : loggedEntries()) {
        // Whatever came in, what is logged is a short GBK text without NULs.
        EXPECT_EQ(logged.find('\0'), std::string::npos);
        EXPECT_LT(logged.size(), 200u + kCustomerPrefix.size() + kNow.size() + 6);
    }
    // An endless answer is read no further than a relay page can sensibly be.
    EXPECT_LE(readWholeFile(GbkText("you.txt")).size(), 1024u * 1024u);
}

INSTANTIATE_TEST_SUITE_P(Faults, RelayFaultTest,
    ::testing::Values(FaultCase{"ServerError", fault(FaultKind::Status, 500), false},
        FaultCase{"GarbageBytes", fault(FaultKind::Garbage), false},
        FaultCase{"NoMarker", fault(FaultKind::NoMarker), false},
        FaultCase{"TwoMegabytes", fault(FaultKind::Huge, 500, 2), false},
        // Malformed sequences become "?" and the message stays.
        FaultCase{"InvalidUtf8", fault(FaultKind::InvalidUtf8), true}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace liaison::test
