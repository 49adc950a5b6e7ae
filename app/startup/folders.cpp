/*
 * Reads the /proc link to the running executable to find the program's folder, then makes the
 * chosen working folder the current directory. When that folder cannot be created or entered, it
 * falls back to the program's folder.
 */
#include "app/startup/folders.h"

#include "storage/working_folder.h"

#include <filesystem>
#include <system_error>

namespace liaison {
namespace {

bool enter(const std::string& directory)
{
    std::error_code error;
    std::filesystem::current_path(directory, error);
    return !error;
}

} // namespace

std::string programDirectory()
{
    std::error_code error;
    // On failure the result is empty, and enterWorkingFolder then skips the fallback to the
    // program's folder.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return std::string();
    return program.parent_path().string();
}

std::string enterWorkingFolder()
{
    const std::string programFolder = programDirectory();
    const std::string working = chooseWorkingFolder(workingFolderFacts(programFolder));
    if (!working.empty() && makeFolderPath(working) && enter(working))
        return working;
    // The program's folder is not tried again when it is the working folder whose entry just
    // failed.
    if (!programFolder.empty() && programFolder != working && enter(programFolder))
        return programFolder;
    return std::string();
}

} // namespace liaison
