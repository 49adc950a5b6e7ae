// The canned replies' file as the program keeps it: read on a job, never on
// the UI thread; what cannot be read safely is refused in words and never
// written over; the first rewrite of a file the operator wrote keeps it.

#include "app/flows/canned_reply_store.h"
#include "support/temp_program_dir.h"
#include "tests/app/program/program_fixture.h"

#include <QThreadPool>
#include <filesystem>
#include <functional>
#include <string>

#include <sys/stat.h>

namespace liaison::test {
namespace {

namespace fs = std::filesystem;

TEST_F(TempProgramDirTest, CannedStoreReadsOffTheUiThreadAndRefusesHostileFiles)
{
    const std::string path = programDir.file("常用语.txt");
    const struct {
        const char* name;
        std::function<void()> make;
        const char* notice;
        std::size_t replies;
        bool saves;
    } rows[] = {
        {"100 MB",
            [&] {
                TempProgramDir::writeNative(path, "a1\t你好\n");
                fs::resize_file(path, 100 << 20);
            },
            "超过 20 MB", 0, false},
        {"FIFO", [&] { ::mkfifo(path.c_str(), 0600); }, "不是普通文件", 0, false},
        {"stray byte", [&] { TempProgramDir::writeNative(path, "a1\t你好\tHi\nb2\t再\xFF\tx\n"); }, "第 2 行", 1, true},
        {"none", [] {}, "", 0, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove_all(path);
        fs::remove_all(path + ".bak");
        fs::remove_all(programDir.file(".常用语.txt.written"));
        row.make();
        const auto before = fs::exists(fs::symlink_status(path)) ? fs::status(path).type() : fs::file_type::not_found;
        const auto size = before == fs::file_type::regular ? fs::file_size(path) : 0;
        QThreadPool jobs;
        {
            CannedReplyStore store(cannedRepliesPath(), jobs);
            store.start();
            EXPECT_FALSE(store.loaded()) << "read on the UI thread";
            ASSERT_TRUE(waitUntil([&] { return store.loaded(); }));
            EXPECT_TRUE(store.notice().contains(QString::fromUtf8(row.notice))) << store.notice().toStdString();
            EXPECT_EQ(store.replies().size(), row.replies);

            EXPECT_EQ(store.save({{"z9", "新的", "New"}}), row.saves);
            if (!row.saves) {
                ASSERT_EQ(fs::status(path).type(), before);
                if (before == fs::file_type::regular)
                    EXPECT_EQ(fs::file_size(path), size);
            } else if (row.replies > 0) {
                // The operator's own file, kept once before the first rewrite.
                EXPECT_EQ(TempProgramDir::readNative(path + ".bak"), "a1\t你好\tHi\nb2\t再\xFF\tx\n");
                EXPECT_TRUE(store.notice().contains(QStringLiteral("常用语.txt.bak"))) << store.notice().toStdString();
                // The new reply takes the reply line; the unreadable one stays as it was.
                EXPECT_EQ(TempProgramDir::readNative(path), "z9\t新的\tNew\nb2\t再\xFF\tx\n");
            } else {
                EXPECT_FALSE(fs::exists(path + ".bak"));
            }
            jobs.waitForDone(); // no read still on its way to the store
        }
    }
}

} // namespace
} // namespace liaison::test
