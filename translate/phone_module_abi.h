#pragma once
// The phone-number module's interface (liaison-phone.so beside the
// program): plain C, so that libphonenumber, protobuf and Abseil, which the
// module links, are loaded only when a line is first searched for phone
// numbers rather than before main. translate/phone_numbers.h opens it.

#include <cstddef>

extern "C" {

// The interface's version, which the module and the program must share.
// The module's first call: it also readies the library's metadata, so a
// caller may make it on a thread of its own to warm the module.
using LiaisonPhoneModuleVersionFn = int (*)();
// 1 when `text` (`length` bytes of UTF-8), read in `region` ("CN", "US"),
// is one valid phone number, 0 when it is not, -1 when it could not be
// judged (out of memory).
using LiaisonPhoneNumberIsValidFn = int (*)(const char* text, std::size_t length, const char* region);
}

namespace liaison {

inline constexpr int kPhoneModuleVersion = 1;
inline constexpr const char* kPhoneModuleVersionSymbol = "liaison_phone_module_version";
inline constexpr const char* kPhoneNumberIsValidSymbol = "liaison_phone_number_is_valid";
// The module's file name, in the program's folder.
inline constexpr const char* kPhoneModuleFileName = "liaison-phone.so";

} // namespace liaison
