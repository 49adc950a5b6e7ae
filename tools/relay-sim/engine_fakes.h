#pragma once
// The translation APIs the simulator plays besides the Google web interface:
// LibreTranslate (POST /translate), DeepL (POST /v2/translate) and Baidu's
// general translation (/api/trans/vip/translate). Each reads its service's
// request shape, translates from the phrasebook and refuses in its service's
// own error shape. Plain functions of the request: the simulator routes to
// them and holds the keys.

#include "relay_sim.h"

#include <map>
#include <string>

namespace relaysim {

enum class Engine { Google, LibreTranslate, DeepL, Baidu };

// The service whose path this is; Google, whose refusals are plain web
// pages, for any other path.
Engine engineAt(const std::string& path);

struct EngineRequest {
    std::multimap<std::string, std::string> params; // the query and a form body, decoded
    std::string authorization;                      // the Authorization header
    std::string contentType;
    std::string body;
    Mangling mangling = Mangling::None; // done to the placeholders of the answer
};

struct EngineAnswer {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
};

EngineAnswer libreTranslateAnswer(const EngineRequest& request, const EngineKeys& keys);
// LibreTranslate's GET /languages: every language it knows, each into every
// other ([{"code":"es","name":"es","targets":["ar",...]}, ...]).
EngineAnswer libreTranslateLanguagesAnswer();
EngineAnswer deeplAnswer(const EngineRequest& request, const EngineKeys& keys);
EngineAnswer baiduAnswer(const EngineRequest& request, const EngineKeys& keys);

// A refusal from the fault table (RateLimit, Quota, BadKey, Captcha) in the
// engine's shape; the caller adds a Retry-After.
EngineAnswer refusalAnswer(Engine engine, FaultKind kind);

} // namespace relaysim
