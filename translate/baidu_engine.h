#pragma once
// Baidu's general translation API: POST <base>/api/trans/vip/translate with
// a form of q, from, to, appid, salt and sign = md5(appid + q + salt + key),
// lower-case hex over the UTF-8 text as sent (not URL-encoded). The answer
// is {"trans_result":[{"src","dst"},...]}; errors come with HTTP 200 as
// {"error_code": ..., "error_msg": ...}.
//
// Line ends: Baidu splits q at "\n" and answers one entry per line. The
// program's texts end lines with CR LF, so q goes out with "\n" alone and
// the lines that come back are joined with CR LF again.
//
// Any thread; no state between requests beyond the salt source.

#include "translate/translation_engine.h"

#include <functional>

namespace liaison {

struct BaiduSettings {
    std::string appid;
    std::string key;
    std::string baseUrl = "https://fanyi-api.baidu.com";
    std::string proxy;
};

// The request's sign: lower-case hex MD5 of appid + q + salt + key.
std::string baiduSign(
    const std::string& appid, const std::string& utf8Query, const std::string& salt, const std::string& key);

class BaiduEngine final : public TranslationEngine {
public:
    static constexpr const char* kName = "百度"; // UTF-8
    // A new salt for each request; random unless a test fixes it.
    using SaltSource = std::function<std::string()>;

    explicit BaiduEngine(BaiduSettings settings, SaltSource salt = {});
    GbkText displayName() const override;
    TranslationResult translate(
        const GbkText& text, const TranslationRoute& route, const std::shared_ptr<CancelToken>& cancel) const override;
    bool offers(const TranslationRoute& route, std::string* why) const override;

private:
    BaiduSettings m_settings;
    SaltSource m_salt;
};

} // namespace liaison
