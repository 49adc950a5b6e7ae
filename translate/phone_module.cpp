// The entry points of liaison-phone.so; everything else in it is hidden.
// libphonenumber answers for a stretch of digits exactly as it did when the
// program linked it.

#include "translate/phone_module_abi.h"

#include <phonenumbers/phonenumber.pb.h>
#include <phonenumbers/phonenumberutil.h>

#include <string>

#define LIAISON_EXPORTED extern "C" __attribute__((visibility("default")))

LIAISON_EXPORTED int liaison_phone_module_version()
{
    try {
        i18n::phonenumbers::PhoneNumberUtil::GetInstance();
    } catch (...) {
        // Readied again at the first number; the version still holds.
    }
    return liaison::kPhoneModuleVersion;
}

LIAISON_EXPORTED int liaison_phone_number_is_valid(const char* text, std::size_t length, const char* region)
{
    using namespace i18n::phonenumbers;
    try {
        const PhoneNumberUtil& util = *PhoneNumberUtil::GetInstance();
        PhoneNumber number;
        return util.Parse(std::string(text, length), region, &number) == PhoneNumberUtil::NO_PARSING_ERROR
                && util.IsValidNumber(number)
            ? 1
            : 0;
    } catch (...) {
        return -1;
    }
}
