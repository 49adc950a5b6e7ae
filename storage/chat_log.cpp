#include "storage/chat_log.h"

#include "storage/chat_log_file.h"
#include "text/file_ops.h"
#include "text/platform/file_attributes.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace liaison {
namespace {

std::u16string toUtf16(const std::string& utf8)
{
    // Names that are not valid UTF-8 still sort, with U+FFFD in place.
    std::u16string result(utf8.size() + 1, u'\0');
    int32_t length = 0;
    UErrorCode error = U_ZERO_ERROR;
    u_strFromUTF8WithSub(result.data(), static_cast<int32_t>(result.size()), &length, utf8.data(),
        static_cast<int32_t>(utf8.size()), 0xFFFD, nullptr, &error);
    if (U_FAILURE(error))
        return {};
    result.resize(static_cast<std::size_t>(length));
    return result;
}

// Text order ignoring letter case, one character after the other, so
// digits count as characters: "10月" comes before "3月".
struct NameOrder {
    std::u16string folded;
    std::string name;
};

} // namespace

GbkText chatLogDirectory()
{
    return "聊天记录"_gbk;
}

GbkText todayLogPath(const Clock& clock)
{
    return chatLogDirectory() + GbkText("/") + todayText(clock) + GbkText(".txt");
}

GbkText loadTodayLog(const Clock& clock)
{
    return ChatLogFile(clock).load();
}

void saveTodayLog(const GbkText& chatLog, const Clock& clock)
{
    // The text's bytes are the file's bytes; no copy of a large log.
    writeFileWithDirs(todayLogPath(clock), chatLog.bytes());
}

std::vector<std::string> listDirectoryFiles(const std::string& nativeDirectory)
{
    namespace fs = std::filesystem;
    const fs::path directory = nativeDirectory.empty() ? fs::path(".") : fs::path(nativeDirectory);

    std::vector<NameOrder> entries;
    std::error_code error;
    fs::directory_iterator it(directory, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        std::error_code typeError;
        if (!it->is_regular_file(typeError))
            continue;
        std::string name = it->path().filename().string();
        if (platform::isHiddenOrSystem(directory.string(), name))
            continue;
        std::u16string folded = toUtf16(name);
        UErrorCode foldError = U_ZERO_ERROR;
        std::u16string buffer(folded.size() * 3 + 1, u'\0');
        const int32_t length = u_strFoldCase(buffer.data(), static_cast<int32_t>(buffer.size()), folded.data(),
            static_cast<int32_t>(folded.size()), U_FOLD_CASE_DEFAULT, &foldError);
        if (U_SUCCESS(foldError)) {
            buffer.resize(static_cast<std::size_t>(length));
            folded = std::move(buffer);
        }
        entries.push_back({std::move(folded), std::move(name)});
    }

    // Compared by code point (not UTF-16 unit); names equal but for case
    // keep a fixed order by their bytes.
    std::sort(entries.begin(), entries.end(), [](const NameOrder& a, const NameOrder& b) {
        const int32_t order = u_strCompare(a.folded.data(), static_cast<int32_t>(a.folded.size()), b.folded.data(),
            static_cast<int32_t>(b.folded.size()), /*codePointOrder=*/true);
        return order != 0 ? order < 0 : a.name < b.name;
    });
    std::vector<std::string> names;
    names.reserve(entries.size());
    for (auto& entry : entries) {
        if (names.empty() || names.back() != entry.name)
            names.push_back(std::move(entry.name));
    }
    return names;
}

GbkText readHistoryFile(const GbkText& name)
{
    // Only a bare name from the list: nothing outside the chat-records
    // directory is read through here.
    const std::string native = nativePath(name);
    if (native.empty() || native == "." || native == ".." || native.find('/') != std::string::npos)
        return {};
    return readTextFile(chatLogDirectory() + GbkText("/") + name);
}

} // namespace liaison
