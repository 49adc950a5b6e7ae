/*
 * Finds the running executable's folder through the /proc/self/exe link and makes it the current
 * directory; both report failure by value, as an empty string or false, rather than throwing.
 */
#include "app/program_directory.h"

#include <filesystem>
#include <system_error>

namespace liaison {

std::string programDirectory()
{
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return std::string();
    return program.parent_path().string();
}

bool enterProgramDirectory()
{
    const std::string directory = programDirectory();
    if (directory.empty())
        return false;
    std::error_code error;
    std::filesystem::current_path(directory, error);
    return !error;
}

} // namespace liaison
