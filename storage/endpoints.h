#pragma once
// The addresses of the far ends, from the optional "endpoints.ini" beside
// the program (UTF-8, one key=value a line). Missing keys take defaults.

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
// Reads the file; unknown keys and malformed lines are ignored.
Endpoints readEndpoints(const std::string& nativePath = "endpoints.ini");

} // namespace liaison
