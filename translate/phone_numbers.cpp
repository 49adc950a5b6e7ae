/*
 * Finds the phone-number module and loads it the first time it is needed. It then checks that the
 * module's interface version matches this program's and keeps the module's judging function for
 * every later call. The outcome of that one attempt holds for the life of the process, including a
 * failure. isValidPhoneNumber answers "cannot judge" both when there is no module and when the
 * module reports an error.
 */
#include "translate/phone_numbers.h"

#include "text/diagnostic_log.h"
#include "translate/phone_module_abi.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>

#include <dlfcn.h>

namespace liaison {

namespace {

std::string modulePath()
{
    // A non-empty LIAISON_PHONE_MODULE names the module's path directly. Otherwise the module is
    // looked for beside the running program; if that link cannot be read, in the current folder,
    // as "./liaison-phone.so".
    if (const char* named = std::getenv("LIAISON_PHONE_MODULE"); named && *named)
        return named;
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return ((error ? std::filesystem::path(".") : program.parent_path()) / kPhoneModuleFileName).string();
}

// The module's judging function; null when it cannot be had. The module is
// never closed.
LiaisonPhoneNumberIsValidFn openOnce()
{
    const std::string path = modulePath();
    // RTLD_NOW resolves every symbol at once, so an unresolved one fails here rather than at the
    // first number. RTLD_LOCAL keeps the module's libraries out of the global symbol namespace.
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* why = ::dlerror();
        diag::warning("translate",
            "phone numbers: " + path + " cannot be opened (" + (why ? why : "unknown")
                + "); every number shaped like a phone number is kept from the engines");
        return nullptr;
    }
    auto version = reinterpret_cast<LiaisonPhoneModuleVersionFn>(::dlsym(module, kPhoneModuleVersionSymbol));
    auto isValid = reinterpret_cast<LiaisonPhoneNumberIsValidFn>(::dlsym(module, kPhoneNumberIsValidSymbol));
    // Calling version() also readies the library's metadata, so this is where the first call pays
    // for that.
    if (!version || !isValid || version() != kPhoneModuleVersion) {
        diag::warning("translate",
            "phone numbers: " + path
                + " is not this program's module; every number shaped like a phone number is kept from the engines");
        return nullptr;
    }
    return isValid;
}

LiaisonPhoneNumberIsValidFn judge()
{
    static std::once_flag once;
    static LiaisonPhoneNumberIsValidFn isValid = nullptr;
    // call_once keeps two threads from both opening the module; a null result is cached too, and
    // the module is not opened again.
    std::call_once(once, [] { isValid = openOnce(); });
    return isValid;
}

} // namespace

bool openPhoneModule()
{
    return judge() != nullptr;
}

std::optional<bool> isValidPhoneNumber(std::string_view text, const char* region)
{
    const LiaisonPhoneNumberIsValidFn isValid = judge();
    if (!isValid)
        return std::nullopt;
    const int answer = isValid(text.data(), text.size(), region);
    // A -1 from the module becomes "cannot judge" (nullopt), kept apart from "not a valid number"
    // (false).
    if (answer < 0)
        return std::nullopt;
    return answer == 1;
}

} // namespace liaison
