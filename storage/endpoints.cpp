/*
 * Builds the Endpoints from layered key=value files: the defaults first, then the shipped folder's
 * file, then the working folder's. Each file is read over the result of the one before.
 */
#include "storage/endpoints.h"

#include "text/file_ops.h"

#include <sstream>

namespace liaison {
namespace {

std::string trimmed(const std::string& text)
{
    const char* const blanks = " \t\r\n\v\f";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

} // namespace

Endpoints defaultEndpoints()
{
    return Endpoints{
        "http://127.0.0.1:8920/user/",
        "translate.googleapis.com",
        "http://127.0.0.1:8920/about",
    };
}

Endpoints readEndpoints(const std::string& nativePath)
{
    return readEndpoints(nativePath, defaultEndpoints());
}

Endpoints readEndpointsFor(const std::string& shippedFolder)
{
    Endpoints shipped = defaultEndpoints();
    // Each layer replaces only the keys its file sets with a non-empty value, so a later file can
    // override an address but never blank it out.
    if (!shippedFolder.empty())
        shipped = readEndpoints(shippedFolder + "/endpoints.ini", std::move(shipped));
    return readEndpoints("endpoints.ini", std::move(shipped));
}

Endpoints readEndpoints(const std::string& nativePath, Endpoints base)
{
    Endpoints endpoints = std::move(base);
    // A FIFO or a device by that name is not read (it could block).
    const FileRead read = readRegularFile(nativePath, 1024 * 1024);
    if (!read.ok())
        return endpoints;
    std::istringstream file(read.bytes);

    std::string line;
    bool first = true;
    while (std::getline(file, line)) {
        if (first && line.starts_with("\xEF\xBB\xBF"))
            line.erase(0, 3); // an editor's byte-order mark
        first = false;
        const auto equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string key = trimmed(line.substr(0, equals));
        const std::string value = trimmed(line.substr(equals + 1));
        // An empty value keeps the earlier layer's address, and a repeated key takes the last
        // line's value. A CR left by CR LF endings is removed by trimmed.
        if (value.empty())
            continue;
        if (key == "profile_base_url")
            endpoints.profileBaseUrl = value;
        else if (key == "translation_host")
            endpoints.translationHost = value;
        else if (key == "maker_page_url")
            endpoints.makerPageUrl = value;
    }
    return endpoints;
}

} // namespace liaison
