/*
 * Starts a process with posix_spawn and the test's environ, then reaps it either through
 * waitForExit or by killing it in the destructor.
 */
#include "support/spawned_program.h"

#include "support/desktop_driver.h"

#include <csignal>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace liaison::test {

SpawnedProgram::SpawnedProgram(const std::filesystem::path& executable)
    : SpawnedProgram(std::vector<std::string>{executable.string()})
{
}

SpawnedProgram::SpawnedProgram(std::vector<std::string> command)
{
    std::vector<char*> argv;
    // argv points into command's own strings, which live until posix_spawn has returned.
    for (std::string& word : command)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    if (posix_spawn(&m_pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        m_pid = -1;
}

SpawnedProgram::~SpawnedProgram()
{
    if (m_pid > 0 && !m_exited) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
}

std::optional<int> SpawnedProgram::waitForExit(std::chrono::milliseconds limit)
{
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the child runs, so the check stays false until the
    // child has ended.
    if (!waitFor([&] { return waitpid(m_pid, &status, WNOHANG) == m_pid; }, limit))
        return std::nullopt;
    m_exited = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace liaison::test
