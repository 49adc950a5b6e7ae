#pragma once
// The addresses of the far ends, from the optional "endpoints.ini" files
// (UTF-8, one key=value a line): the user's own in the working folder over
// the one the program ships over the built-in defaults.

#include <string>

namespace liaison {

struct Endpoints {
    // The maker's profile server, ending in "user/".
    std::string profileBaseUrl;
    // Host or host:port of the translation service.
    std::string translationHost;
    // The maker's information page.
    std::string makerPageUrl;
};

// The defaults: the local relay simulator's profile server, the public
// translation host, and the simulator's about page.
Endpoints defaultEndpoints();
// Reads the file over the defaults; unknown keys and malformed lines are
// ignored.
Endpoints readEndpoints(const std::string& nativePath = "endpoints.ini");
// Reads the file over `base`: the keys it sets replace those of `base`; a
// missing file gives `base` as it is.
Endpoints readEndpoints(const std::string& nativePath, Endpoints base);
// The user's "endpoints.ini" in the current directory over the one in
// `shippedFolder` (none when empty) over the defaults.
Endpoints readEndpointsFor(const std::string& shippedFolder);

} // namespace liaison
