/*
 * Implements the Baidu engine. It turns the GBK text into UTF-8 with "\n" line ends and signs the
 * form with MD5 from a libcrypto loaded at run time. It then posts the form and maps the JSON
 * answer back to GBK lines or to a TranslationFailure. The salt comes from the injected source on
 * each request, so a fixed salt gives a reproducible sign. When MD5 is not available, baiduSign
 * yields an empty sign and the request is still sent with it.
 */
#include "translate/baidu_engine.h"

#include "text/codepage.h"
#include "text/diagnostic_log.h"
#include "translate/engine_languages.h"

#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <openssl/opensslv.h>

#include <random>

#include <dlfcn.h>

namespace liaison {

namespace {

std::string randomSalt()
{
    // Each thread seeds its own generator once from random_device, so concurrent requests share no
    // generator state. The salt is the decimal form of a number from 10000 to 2000000000, for
    // example "1234567".
    thread_local std::mt19937 generator{std::random_device{}()};
    return std::to_string(std::uniform_int_distribution<std::uint32_t>(10000, 2000000000)(generator));
}

// Baidu's codes for the failures the engine chain acts on; the rest are
// service errors.
TranslationFailure failureOfCode(const std::string& code)
{
    // Only the listed codes are singled out; any other code falls through to ServiceError.
    if (code == "54003" || code == "54005")
        return TranslationFailure::RateLimited;
    if (code == "54004")
        return TranslationFailure::Quota;
    // Unauthorised user, wrong sign (a wrong key), address not allowed,
    // account not verified.
    if (code == "52003" || code == "54001" || code == "58000" || code == "90107")
        return TranslationFailure::Auth;
    return TranslationFailure::ServiceError;
}

} // namespace

namespace {

// Ties the headers compiled against to the soname opened below, so the function-pointer types cast
// from dlsym match the library's.
static_assert(OPENSSL_VERSION_MAJOR == 3, "the library opened below is OpenSSL 3's");

// libcrypto is opened at the first signature, not linked: it is a large
// library (some 20,000 relocations) that every start would load for this
// one digest. Thread-safe; both null when it cannot be opened.
struct Md5Functions {
    decltype(&::EVP_Digest) digest = nullptr;
    decltype(&::EVP_md5) md5 = nullptr;
};

const Md5Functions& md5Functions()
{
    // The static local is initialised once, thread-safely, on first use, so the library is opened
    // and the warning logged at most once per process. The handle is never closed, which keeps the
    // pointers valid. RTLD_LOCAL keeps the library's symbols out of the global namespace.
    static const Md5Functions functions = [] {
        Md5Functions f;
        if (void* library = dlopen("libcrypto.so.3", RTLD_NOW | RTLD_LOCAL)) {
            f.digest = reinterpret_cast<decltype(f.digest)>(dlsym(library, "EVP_Digest"));
            f.md5 = reinterpret_cast<decltype(f.md5)>(dlsym(library, "EVP_md5"));
        }
        if (!f.digest || !f.md5)
            diag::warning("baidu", "no MD5 for the signature: libcrypto.so.3 cannot be opened");
        return f;
    }();
    return functions;
}

} // namespace

std::string baiduSign(
    const std::string& appid, const std::string& utf8Query, const std::string& salt, const std::string& key)
{
    // The parts are joined with no separators. MD5 gives 16 bytes, so a successful sign is 32 hex
    // characters. Each byte is written as its high nibble, then its low one: 0xA5 becomes "a5".
    // When the library is missing or the digest fails, the sign is empty.
    const std::string input = appid + utf8Query + salt + key;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    const Md5Functions& md5 = md5Functions();
    if (!md5.digest || !md5.md5 || md5.digest(input.data(), input.size(), digest, &length, md5.md5(), nullptr) != 1)
        return {};
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex += digits[digest[i] >> 4];
        hex += digits[digest[i] & 0x0F];
    }
    return hex;
}

BaiduEngine::BaiduEngine(BaiduSettings settings, SaltSource salt)
    : m_settings(std::move(settings))
    , m_salt(salt ? std::move(salt) : SaltSource(&randomSalt))
{
    // Trailing slashes are stripped so that appending "/api/trans/vip/translate" never produces
    // "//".
    while (m_settings.baseUrl.ends_with('/'))
        m_settings.baseUrl.pop_back();
}

GbkText BaiduEngine::displayName() const
{
    return gbk(kName);
}

bool BaiduEngine::offers(const TranslationRoute& route, std::string* why) const
{
    return baiduLanguages().offers(route, why);
}

TranslationResult BaiduEngine::translate(
    const GbkText& text, const TranslationRoute& route, const std::shared_ptr<CancelToken>& cancel) const
{
    // Empty text returns a default result without any request.
    if (text.empty())
        return {};
    // The direction picks the table: the source code when translating into Chinese, the target
    // code otherwise. With no code, the route is refused before any network use.
    const std::optional<std::string> customer
        = route.toChinese() ? baiduLanguages().sourceCode(route.language) : baiduLanguages().targetCode(route.language);
    if (!customer)
        return unsupportedRoute(displayName(), route);
    std::string query = gbkToUtf8(replaceText(text, GbkText("\r\n"), GbkText("\n")));
    const std::string salt = m_salt();
    const std::string languages = route.toChinese() ? "&from=" + *customer + "&to=zh" : "&from=zh&to=" + *customer;

    HttpOptions options = engineHttpOptions(m_settings.proxy, cancel);
    options.method = HttpOptions::Method::Post;
    options.headers = {"Content-Type: application/x-www-form-urlencoded"};
    // The sign is computed over the raw UTF-8 query while q is sent form-encoded. The sign itself
    // is plain hex, so it needs no encoding.
    options.body = "q=" + formEncode(query) + languages + "&appid=" + formEncode(m_settings.appid)
        + "&salt=" + formEncode(salt) + "&sign=" + baiduSign(m_settings.appid, query, salt, m_settings.key);
    const HttpResult http = httpFetch(GbkText(m_settings.baseUrl + "/api/trans/vip/translate"), options);

    // The body is parsed only when resultFrame found no transport failure. Parsing without
    // exceptions turns bad JSON into a non-object, which ends up as Unrecognised.
    TranslationResult out = resultFrame(displayName(), http);
    if (out.ok()) {
        const auto answer = nlohmann::json::parse(http.body, nullptr, /*allow_exceptions=*/false);
        if (answer.is_object() && answer.contains("error_code")) {
            const auto& code = answer["error_code"];
            // Documented as a string; a number is taken as well.
            out.failure = failureOfCode(code.is_string() ? code.get<std::string>() : code.dump());
        } else if (answer.is_object() && answer.contains("trans_result") && answer["trans_result"].is_array()) {
            if (answer.contains("from") && answer["from"].is_string()) {
                const std::string& from = answer["from"].get_ref<const std::string&>();
                // "zh" is kept as is; the engine's other codes are mapped back to the program's
                // codes.
                out.detectedLanguage = from == "zh" ? "zh" : baiduLanguages().languageOf(from);
            }
            bool first = true;
            // Entries are joined with CR LF, so dst values "a" and "b" give "a\r\nb". One
            // malformed entry stops the loop as Unrecognised.
            for (const auto& line : answer["trans_result"]) {
                if (!line.is_object() || !line.contains("dst") || !line["dst"].is_string()) {
                    out.failure = TranslationFailure::Unrecognised;
                    break;
                }
                if (!first)
                    out.text += GbkText("\r\n");
                first = false;
                out.text += utf8ToGbk(line["dst"].get_ref<const std::string&>());
            }
        } else {
            out.failure = TranslationFailure::Unrecognised;
        }
        // Any failure clears the text, so partly joined lines never reach the caller.
        if (!out.ok())
            out.text = GbkText();
    }
    logEngineFailure("baidu", out);
    return out;
}

} // namespace liaison
