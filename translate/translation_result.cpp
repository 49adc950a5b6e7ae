/*
 * Turns a TranslationResult's failure into text. describe gives a short English name per failure
 * kind for the diagnostic log. failureReason gives the operator's Chinese explanation: empty for
 * None and Cancelled. failureNotice builds on that reason, adding the failing engine's name when
 * the result carries one.
 */
#include "translate/translation_result.h"

#include "text/language_names.h"

#include <string>

namespace liaison {

const char* describe(TranslationFailure failure)
{
    switch (failure) {
    case TranslationFailure::None: return "translated";
    case TranslationFailure::Unreachable: return "service unreachable";
    case TranslationFailure::TimedOut: return "timed out";
    case TranslationFailure::RateLimited: return "rate-limited";
    case TranslationFailure::Unrecognised: return "unrecognised answer";
    case TranslationFailure::ServiceError: return "service error";
    case TranslationFailure::Cancelled: return "cancelled";
    case TranslationFailure::Quota: return "quota used up";
    case TranslationFailure::Auth: return "key refused";
    case TranslationFailure::Damaged: return "protected span damaged";
    case TranslationFailure::Unsupported: return "language not offered";
    }
    // Reached only when the value matches none of the enumerators, since every named case returns.
    return "failed";
}

GbkText failureReason(const TranslationResult& result)
{
    GbkText why;
    switch (result.failure) {
    case TranslationFailure::None:
    // A success or a cancel has nothing to tell the operator, so both yield an empty reason.
    case TranslationFailure::Cancelled: return {};
    case TranslationFailure::Unreachable: why = "无法连接翻译服务，稍后自动重试"_gbk; break;
    case TranslationFailure::TimedOut: why = "翻译服务没有及时回答，稍后自动重试"_gbk; break;
    case TranslationFailure::RateLimited: why = "翻译服务限流（HTTP 429），稍后自动重试"_gbk; break;
    case TranslationFailure::Unrecognised: why = "翻译服务返回了无法识别的内容（可能是验证码页面）"_gbk; break;
    case TranslationFailure::ServiceError:
        // The HTTP status is written in decimal: a status of 503 reads "（HTTP 503）".
        why = gbk("翻译服务出错（HTTP " + std::to_string(result.status) + "），稍后自动重试");
        break;
    case TranslationFailure::Quota: why = "翻译服务的额度已用完，请在“我的账户”页的翻译服务中换用其他引擎"_gbk; break;
    case TranslationFailure::Auth: why = "翻译服务拒绝了密钥，请在“我的账户”页的翻译服务中检查"_gbk; break;
    case TranslationFailure::Damaged: why = "译文丢失或改动了单号、邮箱、电话等受保护的内容，未采用"_gbk; break;
    case TranslationFailure::Unsupported:
        // result.language is the customer's language recorded on an Unsupported failure; it is
        // shown by its Chinese name.
        why = "已配置的翻译服务都不支持"_gbk + languageNameInChinese(result.language)
            + "，请在“我的账户”页的翻译服务中添加支持它的引擎，或选择其他客户语言"_gbk;
        break;
    }
    return why;
}

GbkText failureNotice(const TranslationResult& result)
{
    const GbkText why = failureReason(result);
    // No reason means no notice, even when an engine is named.
    if (why.empty())
        return {};
    // Which engine failed, when one was asked: "翻译失败（DeepL）：...".
    const GbkText who = result.engine.empty() ? GbkText() : "（"_gbk + result.engine + "）"_gbk;
    return "翻译失败"_gbk + who + "："_gbk + why;
}

} // namespace liaison
