/*
 * Helpers for the program tests. waitUntil polls a condition while the event loop runs.
 * profileText builds a profile body. ProgramTest puts its fake clock and recorders into
 * ProgramHooks and builds the Program from them. startProgram must run before window() or
 * controls(), because both dereference `program`. The file helpers convert UTF-8 paths and text to
 * GBK, since the program's files are GBK on disk.
 */
#include "program_fixture.h"

#include "storage/chat_log.h"
#include "text/file_ops.h"

#include <QTest>

namespace liaison::test {

// Checks every 10 ms, so the default 10000 ms allows about 1000 checks. The last check after the
// loop counts a condition that became true during the final wait. A timeout of zero or less skips
// the loop and checks once.
bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    for (int waited = 0; waited < timeoutMs; waited += 10) {
        if (done())
            return true;
        QTest::qWait(10);
    }
    return done();
}

// CR LF goes only between lines, so there are 15 separators and no trailing one. Index 2 is the
// relay line, 3 the note, 4 reads "line ok", and every other line is "-".
std::string profileText(const std::string& relayBase, const std::string& note)
{
    std::string text;
    for (int line = 0; line < 16; ++line) {
        if (line)
            text += "\r\n";
        text += line == 2 ? relayBase : line == 3 ? note : line == 4 ? "line ok" : "-";
    }
    return text;
}

ProgramHooks ProgramTest::hooks()
{
    ProgramHooks h;
    h.clock = &clock;
    h.messages = &messages;
    h.openUrl = [this](const QUrl& url) { opened.push_back(url); };
    h.fatal = [this](const QString& text) { fatalErrors.push_back(text); };
    h.sounds = &sounds;
    h.hotKey = false;
    // An X11 session whatever desktop the tests run in, so that none of
    // them asks that desktop's portal for F2.
    h.session = session(false, true, "");
    return h;
}

Program& ProgramTest::startProgram(bool hotKey)
{
    ProgramHooks h = hooks();
    h.hotKey = hotKey;
    // EXPECT rather than ASSERT: a failed start() is reported, but the test still gets the
    // Program.
    program = std::make_unique<Program>(h);
    EXPECT_TRUE(program->start());
    EXPECT_TRUE(fatalErrors.empty());
    return *program;
}

std::string ProgramTest::readGbkFileAsUtf8(const std::string& utf8RelativePath)
{
    return gbkToUtf8(bytesToText(readWholeFile(gbk(utf8RelativePath))));
}

void ProgramTest::writeGbkFile(const std::string& utf8RelativePath, const std::string& utf8Text)
{
    writeFileWithDirs(gbk(utf8RelativePath), textToBytes(gbk(utf8Text)));
}

std::string ProgramTest::todayLogName()
{
    // Follows the fake clock, so advancing `clock` changes the name.
    return gbkToUtf8(todayLogPath(clock));
}

} // namespace liaison::test
