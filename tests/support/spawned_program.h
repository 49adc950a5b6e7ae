#pragma once
// A program a test starts as a process of its own (the real executable, a
// helper daemon), with the test's environment. Killed and reaped when the
// object goes, unless it has already ended.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace liaison::test {

class SpawnedProgram {
public:
    explicit SpawnedProgram(const std::filesystem::path& executable);
    // The first word is the executable's path (no PATH search).
    explicit SpawnedProgram(std::vector<std::string> command);
    ~SpawnedProgram();
    SpawnedProgram(const SpawnedProgram&) = delete;
    SpawnedProgram& operator=(const SpawnedProgram&) = delete;

    // -1 when it could not be started.
    pid_t pid() const { return m_pid; }
    // The exit status (128 + the signal for a killed one), or nothing when
    // it is still running after the wait.
    std::optional<int> waitForExit(std::chrono::milliseconds limit);

private:
    pid_t m_pid = -1;
    bool m_exited = false;
};

} // namespace liaison::test
