/*
 * Builds the end-to-end fixture around a copy of the real program in a temporary folder. SetUp
 * starts the relay simulator and writes its endpoints.ini next to the copy; rememberAccount then
 * writes setting.ini, and it has to run before launch so the file is already there when the copy
 * starts. launch spawns the copy and keeps its first visible window for the tests' clicks. The two
 * free helpers read the simulator's recorded requests and build the percent-encoded forms the
 * tests compare against.
 */
#include "e2e_fixture.h"

#include "text/codepage.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace liaison::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Matches on a prefix: rfind with position 0 only finds start at the beginning of the target.
// Requests stay in the order the simulator recorded them.
std::vector<relaysim::RecordedRequest> requestsTo(const relaysim::RelaySimulator& simulator, const std::string& start)
{
    std::vector<relaysim::RecordedRequest> found;
    for (const auto& request : simulator.requests())
        if (request.target.rfind(start, 0) == 0)
            found.push_back(request);
    return found;
}

// Every byte is encoded, letters and digits too, with upper-case hex digits: "A" (0x41) becomes
// "%41", and a GBK byte 0xB7 becomes "%B7".
std::string percentEncoded(const std::string& bytes)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        out += {'%', digits[b >> 4], digits[b & 0x0F]};
    }
    return out;
}

void EndToEndTest::SetUp()
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display; tools/test.sh runs this on Xvfb";
    ASSERT_TRUE(simulator.start(0));
    copyProgram(LIAISON_EXECUTABLE, dir.path());
    TempProgramDir::writeNative(dir.file("endpoints.ini"), simulator.endpointsIni());
}

void EndToEndTest::rememberAccount(bool sendTranslation)
{
    // The two flags are mirror images: sending the translation sets 翻译 false and 翻译2 true, and the
    // other case swaps them. Both use CRLF line ends and are converted to GBK before they are
    // written.
    const std::string file = sendTranslation ? ":::翻译---->>假\r\n:::翻译2---->>真\r\n:::账号---->>e2e\r\n"
                                             : ":::翻译---->>真\r\n:::翻译2---->>假\r\n:::账号---->>e2e\r\n";
    TempProgramDir::writeNative(dir.file("setting.ini"), utf8ToGbk(file).bytes());
}

bool EndToEndTest::launch()
{
    program = std::make_unique<SpawnedProgram>(fs::path(dir.path()) / fs::path(LIAISON_EXECUTABLE).filename());
    if (program->pid() <= 0)
        return false;
    std::vector<WindowGeometry> windows;
    // Polls for up to 20 seconds until the spawned process shows at least one window; the
    // assignment inside the lambda keeps the last list it found.
    if (!waitFor([&] { return !(windows = visibleWindows(program->pid())).empty(); }, 20s))
        return false;
    window = windows.front();
    return true;
}

} // namespace liaison::test
