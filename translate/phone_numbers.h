#pragma once
// Phone numbers judged by libphonenumber, which lives in a module of the
// program's own (liaison-phone.so, translate/phone_module_abi.h) so that it
// and its dozen libraries are not loaded before the window is up. The
// module is looked for beside the running program, or where the
// environment variable LIAISON_PHONE_MODULE names (the tests' build tree,
// or a missing path to test its absence). Any thread.

#include <optional>
#include <string_view>

namespace liaison {

// Opens the module once: the first call loads it on the calling thread (a
// concurrent call waits for it), later calls return at once. A program may
// call it on a thread of its own to have it ready before the first line.
// False when the module cannot be opened or is of another version; that is
// said once in the log.
bool openPhoneModule();

// Whether `text`, read in `region` ("CN", "US"), is one valid phone number.
// No answer when the module is missing or could not judge the text: the
// caller must then treat the text as a number to keep.
std::optional<bool> isValidPhoneNumber(std::string_view text, const char* region);

} // namespace liaison
