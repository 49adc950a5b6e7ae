#pragma once
// Today's chat log file kept equal to the chat log box, at the cost of the
// new entry instead of the whole day whenever that is safe.
//
// One owner, one thread (the UI thread). The file is known to hold exactly
// the text last loaded or saved through this object while nothing else
// touched it (same file, size and times) and the day is the same; only
// then is a new entry appended in place. Any doubt means the whole text is
// written again atomically. A failed save leaves the file as it was before
// the call and makes the next save a whole one.
//
// An append records what it is about to add in the hidden file
// "聊天记录/.append" (flushed first); load() uses that record to cut off an
// entry that a crash left half-written, so the file never ends in a piece
// of an entry.

#include "text/date_text.h"

#include <functional>

#include <sys/types.h>

namespace liaison {

enum class LogSave {
    Appended,  // the entry was added to the file written last, and flushed
    Rewritten, // the whole text replaced the file
    Failed,    // nothing changed on disk
};

class ChatLogFile {
public:
    explicit ChatLogFile(const Clock& clock);

    // Today's file as text (empty when missing), after cutting off an
    // entry whose append was interrupted. The file then holds the text.
    GbkText load();
    // Writes the whole text to today's file, atomically (directory created).
    LogSave saveWhole(const GbkText& text);
    // `added` has just been put at the end of the text last loaded or
    // saved here. Appends it when that is safe; otherwise, or when the
    // append fails, writes `wholeText()` instead.
    LogSave saveAdded(const GbkText& added, const std::function<GbkText()>& wholeText);
    // The text changed some other way: the next save is a whole one.
    void forget();

private:
    // What identifies the file as the one written last, unchanged.
    struct Written {
        GbkText path;
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        long long modifiedNs = 0;
        long long changedNs = 0;
    };

    bool append(const Written& written, const GbkText& added);
    void remember(const GbkText& path);

    const Clock& m_clock;
    Written m_written;
    bool m_known = false;
};

// The hidden record of an append in progress, beside the day files.
GbkText appendRecordPath();

} // namespace liaison
