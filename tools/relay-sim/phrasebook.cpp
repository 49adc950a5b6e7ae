#include "phrasebook.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace relaysim {

namespace {

struct Phrase {
    const char* english;
    const char* chinese;
};

// English keys are lower case without final punctuation.
constexpr std::array<Phrase, 16> kPhrases{{
    {"hello", "你好"},
    {"hi", "嗨"},
    {"thank you", "谢谢"},
    {"thanks", "谢谢"},
    {"goodbye", "再见"},
    {"how are you", "你好吗"},
    {"i need help", "我需要帮助"},
    {"where is my order", "我的订单在哪里"},
    {"i want a refund", "我想要退款"},
    {"how much does it cost", "多少钱"},
    {"please wait a moment", "请稍等"},
    {"your order has been shipped", "您的订单已发货"},
    {"can i help you", "有什么可以帮您"},
    {"sorry for the inconvenience", "给您带来不便，非常抱歉"},
    {"yes", "是的"},
    {"no problem", "没问题"},
}};

std::string trimmed(const std::string& text)
{
    const auto notSpace = [](unsigned char c) { return !std::isspace(c); };
    auto first = std::find_if(text.begin(), text.end(), notSpace);
    auto last = std::find_if(text.rbegin(), text.rend(), notSpace).base();
    return first < last ? std::string(first, last) : std::string();
}

std::string withoutFinalMark(std::string text)
{
    static const std::array<std::string, 6> marks{".", "?", "!", "。", "？", "！"};
    for (const std::string& mark : marks) {
        if (text.size() >= mark.size() && text.compare(text.size() - mark.size(), mark.size(), mark) == 0) {
            text.erase(text.size() - mark.size());
            break;
        }
    }
    return trimmed(text);
}

std::string lowerAscii(std::string text)
{
    std::transform(
        text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

std::string translatePhrase(const std::string& text, const std::string& sourceLanguage)
{
    // Nothing to translate gives nothing back, as a real service does.
    if (trimmed(text).empty())
        return {};
    const std::string key = lowerAscii(withoutFinalMark(trimmed(text)));
    const bool fromEnglish = sourceLanguage == "en";
    for (const Phrase& phrase : kPhrases) {
        if (key == (fromEnglish ? phrase.english : phrase.chinese)) {
            std::string answer = fromEnglish ? phrase.chinese : phrase.english;
            if (!fromEnglish)
                answer[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(answer[0])));
            return answer;
        }
    }
    return "[untranslated] " + text;
}

std::string translationAnswer(const std::string& text, const std::string& sourceLanguage, Mangling mangling)
{
    using nlohmann::json;
    const json segment
        = json::array({mangle(translatePhrase(text, sourceLanguage), mangling), text, nullptr, nullptr, 1});
    const json answer = json::array({json::array({segment}), nullptr, sourceLanguage});
    return answer.dump(-1, ' ', false, json::error_handler_t::replace);
}

} // namespace relaysim
