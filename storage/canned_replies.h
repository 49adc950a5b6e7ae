#pragma once
// The operator's canned replies and their file "常用语.txt": one reply a
// line, "code<TAB>中文<TAB>English", then any approved translations into
// other languages as "<TAB>es=Hola"; "#" comments and blank lines allowed.
// A person edits the file by hand, so every line the program does not
// understand is kept byte for byte and written back where it was.
//
// Plain values; no thread of their own, no I/O but loadCannedReplies and
// saveCannedReplies. Texts are UTF-8.

#include "text/file_ops.h"
#include "text/gbk_text.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace liaison {

// An approved translation into a language other than English, written
// after the English as a field "es=Hola" (a language tag, "=", the text):
// a form no file of the three columns alone ever holds.
struct CannedTranslation {
    std::string language; // "es", "pt-BR": a BCP 47 tag, never "en"
    std::string text;
    friend bool operator==(const CannedTranslation&, const CannedTranslation&) = default;
};

struct CannedReply {
    std::string code;    // letters and digits, unique ignoring case
    std::string chinese; // what is put into the input line
    std::string english; // the approved translation; empty when none
    // Approved translations into other languages, in the file's order.
    std::vector<CannedTranslation> translations = {};
    // Fields after the English that are not a translation: someone else's,
    // written back as they were.
    std::vector<std::string> otherFields = {};
    friend bool operator==(const CannedReply&, const CannedReply&) = default;
};

// The approved text of a reply in a language ("en" is the third column);
// null when it has none, or an empty one.
const std::string* approvedText(const CannedReply& reply, std::string_view language);
// Sets (or, with an empty text, removes) the approved text in a language.
void setApprovedText(CannedReply& reply, std::string_view language, std::string text);

// Why a reply cannot go into the file; empty when it can.
std::string cannedReplyProblem(const CannedReply& reply);

// Codes are one code ignoring the case of their letters ("Hi" is "hi"):
// the form a code is unique under (and the 常用语 search folds texts the
// same way), the comparison, and the first of "m1", "m2", ... that no reply
// holds yet, for a reply made by the program.
std::string cannedCodeKey(std::string_view code);
bool sameCannedCode(std::string_view a, std::string_view b);
std::string freeCannedCode(const std::vector<CannedReply>& replies);

class CannedReplyFile {
public:
    // Reads bytes that are UTF-8 or, failing that, GBK. A file with at least
    // as many lines past ASCII in UTF-8 as not is UTF-8: each line that is
    // not stays byte for byte, as an unreadable line.
    static CannedReplyFile parse(std::string_view bytes);
    // The file as it is to be written, always UTF-8. Unchanged lines come
    // out as they came in.
    ByteBuffer serialize() const;

    const std::vector<CannedReply>& replies() const { return m_replies; }
    // Replaces the replies, in this order. The lines that are not replies
    // (comments, blank and unreadable lines) stay where they were; the
    // replies fill the reply lines in order, the surplus goes at the end.
    // The caller checks each reply with cannedReplyProblem first.
    void setReplies(std::vector<CannedReply> replies);

    // 1-based numbers of the lines that could not be read.
    const std::vector<int>& unreadableLines() const { return m_unreadable; }
    // The bytes were not UTF-8 and were read as GBK.
    bool readAsGbk() const { return m_readAsGbk; }

private:
    struct Line {
        std::string raw; // as in the file, line break excluded (a CR stays)
        bool reply = false;
    };

    std::vector<Line> m_lines;
    std::vector<CannedReply> m_replies;  // one for each reply line, in order
    std::vector<std::string> m_replyRaw; // the raw line each reply was read from
    std::vector<CannedReply> m_read;     // the replies as read, beside m_replyRaw
    std::vector<int> m_unreadable;
    bool m_readAsGbk = false;
    bool m_finalLineBreak = true;
    std::string m_lineEnd = "\n";
};

// The file's name, in the working folder beside "setting.ini".
GbkText cannedRepliesPath();

// A larger file is refused unread: it is no list a person keeps by hand.
inline constexpr std::size_t kCannedRepliesMaxBytes = 20 * 1024 * 1024;

struct CannedLoad {
    CannedReplyFile file;
    ByteBuffer bytes;   // the file as read
    bool found = false; // false: no file yet, the list is empty
    // Not None: there is a file, but it was not read (not a regular file,
    // over kCannedRepliesMaxBytes, or unreadable with `error`); it must not
    // be written over.
    FileRefusal refusal = FileRefusal::None;
    int error = 0;
};
// Any thread; never blocks on a FIFO or a device.
CannedLoad loadCannedReplies(const GbkText& path);

// "<path>.bak": the file as it was before the program first rewrote it.
GbkText cannedBackupPath(const GbkText& path);
struct CannedSave {
    bool ok = false;
    GbkText backup; // the backup made before this write; empty when none
};
// Atomic: a failed write leaves the old file whole. `onDisk` is the file as
// last read; when this program did not write those bytes itself (a hidden
// record beside the file says what it wrote last), they are first kept as
// cannedBackupPath, and nothing is written if that fails.
CannedSave saveCannedReplies(const GbkText& path, const CannedReplyFile& file, const ByteBuffer* onDisk = nullptr);

} // namespace liaison
