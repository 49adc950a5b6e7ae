// Each logged entry through the real chat log box and today's file: the
// entry is appended while the file still holds exactly the box's text
// before it; in every case where it may not, the whole box is written.

#include "app/adapters/ui_bridge.h"
#include "app/adapters/window_chat_view.h"
#include "app/controls/edit_box.h"
#include "app/window/main_window.h"
#include "storage/chat_log.h"
#include "support/test_support.h"
#include "text/codepage.h"

#include <gtest/gtest.h>

#include <QTest>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace liaison;
using namespace liaison::test;

namespace {

namespace fs = std::filesystem;

class LogSaveTest;

struct Disturbance {
    const char* name;
    std::function<void(LogSaveTest&)> apply;
    bool appendStillSafe;
};

void PrintTo(const Disturbance& d, std::ostream* out)
{
    *out << d.name;
}

// The day files as they are now, today's left out.
std::map<std::string, std::string> otherDays(const std::string& today)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator("聊天记录")) {
        const std::string name = entry.path().filename().string();
        if (name.front() != '.' && "聊天记录/" + name != today)
            files[name] = TempProgramDir::readNative(entry.path().string());
    }
    return files;
}

class LogSaveTest : public ::testing::TestWithParam<Disturbance> {
public:
    std::string todayFile() { return gbkToUtf8(todayLogPath(clock)); }
    EditBox* box() { return window.controls().chatLogBox; }
    void log(const char* utf8) { view.appendChatLog(gbk(utf8)); }

    TempProgramDir programDir;
    FakeClock clock;
    MainWindow window;
    QObject bridgeTarget;
    WindowChatView view{UiBridge::create(&bridgeTarget), &window, clock};
};

ino_t inodeOf(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// One save that cannot get its bytes out: a file size limit just above
// today's file, as a full disk would do.
void logUnderAFullDisk(LogSaveTest& t)
{
    const std::string before = TempProgramDir::readNative(t.todayFile());
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tight{before.size() + 4, old.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &tight);
    t.log("客： 2019年3月7日14时5分30秒\r\nlost to the full disk, kept in the box\r\n\r\n");
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    ASSERT_EQ(TempProgramDir::readNative(t.todayFile()), before) << "the failed save changed the file";
}

TEST_P(LogSaveTest, FileHoldsTheBoxAfterEveryEntry)
{
    fs::create_directory("聊天记录");
    // Longer than the note of an append in progress, so that a tight file
    // size limit (logUnderAFullDisk) stops the entry, not the note.
    std::string earlier;
    for (int i = 0; i < 5; ++i)
        earlier += gbk("客： 2019年3月7日9时0分0秒\r\nearlier today\r\n\r\n").bytes();
    TempProgramDir::writeNative(todayFile(), earlier);
    view.loadTodayLog();
    const ino_t loaded = inodeOf(todayFile());
    log("客： 2019年3月7日14时5分9秒\r\nfirst\r\n\r\n");
    ASSERT_EQ(TempProgramDir::readNative(todayFile()), box()->text().bytes());
    ASSERT_EQ(inodeOf(todayFile()), loaded) << "an undisturbed entry was not appended";

    GetParam().apply(*this);
    const auto days = otherDays(todayFile());
    const ino_t beforeSave = inodeOf(todayFile());
    log("我： 2019年3月7日14时6分0秒\r\nsecond\r\n\r\n");

    EXPECT_EQ(TempProgramDir::readNative(todayFile()), box()->text().bytes());
    const bool appended = beforeSave != 0 && inodeOf(todayFile()) == beforeSave;
    EXPECT_EQ(appended, GetParam().appendStillSafe);
    EXPECT_EQ(otherDays(todayFile()), days);
}

void overwriteInPlaceWithOlderTime(const std::string& file)
{
    std::string bytes = TempProgramDir::readNative(file);
    bytes.replace(0, 2, "xx");
    const int fd = ::open(file.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    // An editor of the same size within the same clock tick would leave
    // the times alone too; this one sets an earlier time.
    const timespec times[2] = {{0, UTIME_OMIT}, {1'500'000'000, 0}};
    ::futimens(fd, times);
    ::close(fd);
}

INSTANTIATE_TEST_SUITE_P(Saves, LogSaveTest,
    ::testing::Values(Disturbance{"NothingElseHappened", [](LogSaveTest&) {}, true},
        Disturbance{"OperatorOnlyMovedTheCursor",
            [](LogSaveTest& t) { QTest::keyClick(t.box()->editor(), Qt::Key_Home); }, true},
        Disturbance{"OperatorTypedIntoTheBox",
            [](LogSaveTest& t) { QTest::keyClicks(t.box()->editor(), QStringLiteral("note")); }, false},
        Disturbance{"ProgramReplacedTheBoxText", [](LogSaveTest& t) { t.box()->setText(gbk("replaced\r\n")); }, false},
        Disturbance{"AnotherProcessAppended",
            [](LogSaveTest& t) {
                TempProgramDir::writeNative(t.todayFile(), TempProgramDir::readNative(t.todayFile()) + "elsewhere\r\n");
            },
            false},
        Disturbance{"AnotherProcessReplacedItSameSize",
            [](LogSaveTest& t) {
                std::string bytes = TempProgramDir::readNative(t.todayFile());
                bytes.replace(0, 2, "xx");
                TempProgramDir::writeNative("replacement.tmp", bytes);
                fs::rename("replacement.tmp", t.todayFile());
            },
            false},
        Disturbance{"AnotherProcessRewroteItInPlace",
            [](LogSaveTest& t) { overwriteInPlaceWithOlderTime(t.todayFile()); }, false},
        Disturbance{"FileRemoved", [](LogSaveTest& t) { fs::remove(t.todayFile()); }, false},
        Disturbance{"DayChanged",
            [](LogSaveTest& t) {
                t.clock.set(LocalMoment{2019, 3, 8, 0, 0, 1});
            },
            false},
        Disturbance{"EarlierWriteFailed", logUnderAFullDisk, false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
