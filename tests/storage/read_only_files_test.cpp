// The files the program rewrites, in a place it may not write: even for
// root (the test makes the place immutable or mounts it read-only), a
// save says it failed and the file keeps its bytes.

#include "storage/canned_replies.h"
#include "storage/customer_languages.h"
#include "storage/memory_file.h"
#include "support/read_only_path.h"
#include "support/temp_program_dir.h"
#include "text/codepage.h"
#include "text/file_ops.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace liaison {
namespace {

using liaison::test::ReadOnlyPath;
using liaison::test::TempProgramDir;
using liaison::test::TempProgramDirTest;

using ReadOnlyFiles = TempProgramDirTest;

TEST_F(ReadOnlyFiles, ASaveFailsInWordsAndTheFileKeepsItsBytes)
{
    const std::string before = "as it was\n";
    const struct {
        const char* name;
        std::string file; // in the working folder, UTF-8
        std::function<bool()> save;
    } rows[] = {
        {"canned replies", "常用语.txt",
            [] {
                CannedReplyFile file;
                file.setReplies({{"hi", "你好", "Hello"}});
                return saveCannedReplies(cannedRepliesPath(), file).ok;
            }},
        {"customer languages", "客户语言.ini",
            [] {
                return writeCustomerLanguages(customerLanguagesPath(), {{"anna", {"es", ""}}});
            }},
        {"memory", "翻译记忆.txt",
            [this] {
                return saveMemoryFile(
                    programDir.file("翻译记忆.txt"), ByteBuffer("你好\tHello\t2026-12-13T00:00:00Z\n"));
            }},
    };
    for (const auto& row : rows) {
        for (const bool wholeFolder : {false, true}) {
            SCOPED_TRACE(std::string(row.name) + (wholeFolder ? ", folder read-only" : ", file read-only"));
            const std::string path = programDir.file(row.file);
            TempProgramDir::writeNative(path, before);
            {
                const ReadOnlyPath readOnly(wholeFolder ? programDir.path() : path);
                ASSERT_TRUE(readOnly.applied()) << "no way to make the place read-only here";
                EXPECT_FALSE(row.save());
                EXPECT_EQ(TempProgramDir::readNative(path), before);
            }
            EXPECT_TRUE(row.save()) << "writable again";
            EXPECT_NE(TempProgramDir::readNative(path), before);
        }
    }
}

} // namespace
} // namespace liaison
