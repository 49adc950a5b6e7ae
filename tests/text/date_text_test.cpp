/*
 * Checks how a local moment is written as text. nowText spells out date and time but drops each
 * trailing part that is zero; todayText gives only the date. Both read the moment from a clock
 * passed in, so a FakeClock can fix or advance it within a test. The last test checks the system
 * clock against std::time read on each side of it.
 */
#include "support/fake_clock.h"
#include "text/date_text.h"

#include <gtest/gtest.h>

#include <ctime>

namespace liaison {
namespace {

using test::FakeClock;

TEST(DateText, NowTextDropsTrailingZeroParts)
{
    const struct {
        LocalMoment moment;
        const char* expected;
    } cases[] = {
        {{2019, 3, 7, 14, 5, 9}, "2019年3月7日14时5分9秒"},
        {{2019, 3, 7, 14, 5, 0}, "2019年3月7日14时5分"},
        {{2019, 3, 7, 14, 0, 0}, "2019年3月7日14时"},
        {{2019, 3, 7, 0, 0, 0}, "2019年3月7日"},
        {{2019, 3, 7, 0, 0, 30}, "2019年3月7日0时0分30秒"},
        {{2019, 3, 7, 0, 20, 0}, "2019年3月7日0时20分"},
        {{2019, 3, 7, 9, 0, 5}, "2019年3月7日9时0分5秒"},
        {{2019, 12, 25, 23, 59, 59}, "2019年12月25日23时59分59秒"},
    };
    for (const auto& c : cases) {
        FakeClock clock(c.moment);
        // Each row gets its own clock, and the expected text is streamed into the failure message
        // so a failing row names itself.
        EXPECT_EQ(nowText(clock), gbk(c.expected)) << c.expected;
    }
}

TEST(DateText, ExactBytesOfADate)
{
    FakeClock clock({2019, 3, 7, 0, 0, 0});
    EXPECT_EQ(todayText(clock).bytes(), "\x32\x30\x31\x39\xC4\xEA\x33\xD4\xC2\x37\xC8\xD5");
    // At midnight every time part is zero, so nowText drops all of them and equals the date alone.
    EXPECT_EQ(nowText(clock), todayText(clock));
}

TEST(DateText, TodayTextIsTheDateAloneAndRollsOver)
{
    FakeClock clock({2019, 12, 25, 23, 59, 59});
    EXPECT_EQ(todayText(clock), gbk("2019年12月25日"));
    // One second past 23:59:59 moves the date to the next day, and the all-zero time then vanishes
    // from nowText.
    clock.advance(std::chrono::seconds(1));
    EXPECT_EQ(todayText(clock), gbk("2019年12月26日"));
    EXPECT_EQ(nowText(clock), gbk("2019年12月26日"));
    clock.set({2019, 12, 31, 23, 59, 59});
    clock.advance(std::chrono::seconds(2));
    EXPECT_EQ(nowText(clock), gbk("2020年1月1日0时0分1秒"));
}

TEST(DateText, SystemClockIsLocalTimeInWholeSeconds)
{
    // The reading must equal the local time of a second seen around it.
    const std::time_t before = std::time(nullptr);
    const LocalMoment m = systemClock().now();
    const std::time_t after = std::time(nullptr);
    bool matched = false;
    // Reading std::time before and after covers a second boundary passing during the call, so
    // every second the reading could fall in is tried; tm years and months are offset, hence +1900
    // and +1.
    for (std::time_t t = before; t <= after; ++t) {
        std::tm tm{};
        localtime_r(&t, &tm);
        matched = matched
            || m == LocalMoment{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
    }
    EXPECT_TRUE(matched);
}

} // namespace
} // namespace liaison
