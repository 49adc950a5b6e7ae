#pragma once
// One chat log file a day under "聊天记录", and the history listing.

#include "text/date_text.h"

#include <string>
#include <vector>

namespace liaison {

GbkText chatLogDirectory();               // "聊天记录"
GbkText todayLogPath(const Clock& clock); // "聊天记录/" + todayText + ".txt"

// Today's file as text (empty when missing), an entry that a crash left
// half-appended cut off first (see ChatLogFile).
GbkText loadTodayLog(const Clock& clock);
// Writes the whole chat log text to today's file (directory created).
void saveTodayLog(const GbkText& chatLog, const Clock& clock);

// The files of a directory for the history list: every file, no
// subdirectories, no hidden or system files, each once, sorted as text
// ignoring letter case. Native (UTF-8) names. An empty path lists ".".
std::vector<std::string> listDirectoryFiles(const std::string& nativeDirectory);
// The text of a history entry ("聊天记录/" + name); empty when it vanished.
GbkText readHistoryFile(const GbkText& name);

} // namespace liaison
