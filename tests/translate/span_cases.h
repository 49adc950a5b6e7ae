/*
 * Supplies shared fixtures for placeholder tests: chat lines in several languages and scripts,
 * each holding spans such as order numbers, emails, phones, links, amounts and codes. It also
 * supplies two lists of transforms that mimic what a translation service may do to masked text.
 * Each transform says whether a guarded engine must still restore every span from its output or
 * must refuse the answer as damaged. The brace list targets numbered {n} placeholders and the XML
 * list targets self-closing x tags with an id. Callers pick a list by placeholder style and run
 * every transform over every line.
 */
#pragma once
// Realistic chat lines with spans to carry, and what an engine may do to
// the placeholders: shared by the span tests and the guarded engines' tests.

#include <functional>
#include <regex>
#include <string>
#include <vector>

namespace liaison {

// Lines of both sides of a chat, each with spans to carry.
inline const char* const kSpanLines[] = {
    "您的订单 8841-2291-7730 已发货，请查收邮件 anna.k@example.org 或致电 +1 415 555 0134",
    "顺丰单号SF1234567890，预计明天送达",
    "退款 $129.99 已原路返回，请留意银行卡",
    "请把照片发到 support@shop-example.com，谢谢",
    "订单号 20240512-0087，运单号 YT7788990011223",
    "您可以在 https://shop.example.com/orders/8841 查看物流",
    "我们的客服电话是 400-820-8820",
    "配件编号 A12B-77 暂时缺货，预计 2025-01-15 到货",
    "优惠码 SAVE2024 可以减 15 USD",
    "请提供您的账号 user_8841 和订单 8841229177",
    "The parcel SF1234567890 left Shenzhen today",
    "My order 8841-2291-7730 has not arrived, email me at bob@example.com",
    "Please call +44 20 7946 0958 after 6pm",
    "I paid €49.90 twice, order A-55821",
    "Tracking number 1Z999AA10123456784, still nothing",
    "Can you send it to www.example.org/returns instead?",
    "Refund 35 USD to card ending 4242 please",
    "my account is anna.k@example.org and phone 13812345678",
    "Invoice INV-2024-00918 is wrong, the total should be $1,250.00",
    "order 8841 2291 7730 arrived broken",
    "Quiero devolver el pedido 8841-2291-7730, mi correo es ana@example.es",
    "رقم الطلب 8841-2291-7730 والبريد anna@example.org",
    "您好，订单 88412291 已取消，款项 180元 三天内退回",
    "麦克风型号 MX-300 和 MX-300S 有什么区别？单号 77120093",
    "请在 https://t.example.cn/a?b=1&c=2 填写地址，客服邮箱 cs@example.cn",
    "验证码是 884122，不要告诉别人",
    "包裹在 2024/05/12 已签收，签收人电话 13912345678",
    "This is order #88412291, ref ZX-88-QT",
    "Send 2 units of SKU 88-1200-B to 5 Main St, phone (415) 555-0134",
    "I was charged ￥299 for order 8841229177",
    "Email a.b-c@sub.example.co.uk or call +86 138 1234 5678",
    "code {1} in the template became {2}",
    "Your coupon WELCOME10 expires on 2025-12-31",
    "物流单号 JD0012345678901，手机尾号 5678",
    "网址 www.example.com.cn/kefu，工号 8841",
    "Please reply to ana.silva@example.com.br, pedido 5521-3344",
    "已为您补发，新单号 SF9988776655，邮件已发至 anna.k@example.org",
    "Device serial: C02XK1ZZJG5H, purchase date 2024-03-03",
    "Pay HK$ 120 or US$15.50 at checkout",
    "订单 8841-2291-7730 与 8841-2291-7731 合并发货",
};

// What an engine may do to the masked text; `restorable` says whether the
// answer must come back whole (true) or be refused (false).
struct Misbehaviour {
    // Label that callers join into failure messages to show which transform was applied.
    const char* name;
    // Receives the masked text as the fake service got it and returns the fake's answer text; it
    // must cope with text holding any number of placeholders, including none.
    std::function<std::string(const std::string&)> apply;
    bool restorable;
};

// Takes the text by value so callers can pass temporaries; std::regex_replace replaces every match
// by default, and $1 in `with` inserts the first captured group, here the placeholder number.
inline std::string replaceAll(std::string s, const std::regex& re, const std::string& with)
{
    return std::regex_replace(s, re, with);
}

// Matches a brace placeholder and captures its digits, e.g. in "{12} and {3}" it first matches
// "{12}" with group "12", then "{3}" with group "3".
inline const std::regex kBrace(R"(\{(\d+)\})");

inline std::vector<Misbehaviour> braceMisbehaviours()
{
    // The entries marked false touch only placeholder {1}, so on masked text lacking {1} they
    // would change nothing; they rely on every line yielding at least one placeholder.
    return {
        {"keeps them", [](const std::string& s) { return s; }, true},
        {"reorders them",
            [](const std::string& s) {
                // Swaps the first and the last placeholder.
                std::vector<std::pair<std::size_t, std::size_t>> at;
                // Records the byte offset and length of every placeholder in text order; offsets
                // are in bytes, so multi-byte UTF-8 text around them does not matter.
                for (auto it = std::sregex_iterator(s.begin(), s.end(), kBrace); it != std::sregex_iterator(); ++it)
                    at.emplace_back(static_cast<std::size_t>(it->position()), static_cast<std::size_t>(it->length()));
                // With zero or one placeholder there is nothing to swap, so the text passes
                // unchanged and still counts as restorable.
                if (at.size() < 2)
                    return s;
                const auto [p1, n1] = at.front();
                const auto [p2, n2] = at.back();
                // Reassembles prefix, last placeholder, middle, first placeholder and suffix. For
                // "a{1}b{2}c": p1=1, n1=3, p2=5, n2=3, giving "a"+"{2}"+"b"+"{1}"+"c" =
                // "a{2}b{1}c"; any placeholders between the first and last stay where they were
                // inside the middle.
                return s.substr(0, p1) + s.substr(p2, n2) + s.substr(p1 + n1, p2 - p1 - n1) + s.substr(p1, n1)
                    + s.substr(p2 + n2);
            },
            true},
        {"adds spaces inside", [](const std::string& s) { return replaceAll(s, kBrace, "{ $1 }"); }, true},
        {"writes full-width brackets", [](const std::string& s) { return replaceAll(s, kBrace, "｛$1｝"); }, true},
        {"writes full-width digits",
            [](const std::string& s) {
                std::string out = s;
                // One regex per single digit, so only {0} to {9} are rewritten; a multi-digit
                // placeholder such as {12} does not match and is left alone.
                for (char d = '0'; d <= '9'; ++d)
                    out = replaceAll(out, std::regex(std::string("\\{") + d + "\\}"),
                        std::string("{\xEF\xBC") + static_cast<char>('\x90' + (d - '0')) + "}");
                return out;
            },
            true},
        {"translates their digits", [](const std::string& s) { return replaceAll(s, std::regex(R"(\{1\})"), "{一}"); },
            false},
        {"drops one", [](const std::string& s) { return replaceAll(s, std::regex(R"(\{1\})"), ""); }, false},
        {"doubles one", [](const std::string& s) { return replaceAll(s, std::regex(R"(\{1\})"), "{1} {1}"); }, false},
        {"breaks a bracket", [](const std::string& s) { return replaceAll(s, std::regex(R"(\{1\})"), "{1 "); }, false},
    };
}

// The same for the XML style, as an engine that reads tags may mangle them.
inline std::vector<Misbehaviour> xmlMisbehaviours()
{
    // Matches an XML placeholder tag and captures its id digits; spacing and quoting must be
    // exactly as written, so the spaced and closed forms below no longer match it.
    const std::regex tag(R"re(<x id="(\d+)"/>)re");
    // Matches only the tag with id 1, which every refused transform alters; as with braces, they
    // leave text without that tag unchanged.
    const std::regex first(R"re(<x id="1"/>)re");
    // The lambdas capture the regexes by value because these locals end when the function returns,
    // while the returned transforms are called later.
    return {
        {"keeps them", [](const std::string& s) { return s; }, true},
        {"adds spaces inside", [tag](const std::string& s) { return replaceAll(s, tag, "<x id = \"$1\" />"); }, true},
        {"closes them", [tag](const std::string& s) { return replaceAll(s, tag, "<x id=\"$1\"></x>"); }, true},
        {"translates their digits", [first](const std::string& s) { return replaceAll(s, first, "<x id=\"一\"/>"); },
            false},
        {"drops one", [first](const std::string& s) { return replaceAll(s, first, ""); }, false},
        {"doubles one", [first](const std::string& s) { return replaceAll(s, first, "<x id=\"1\"/><x id=\"1\"/>"); },
            false},
        {"adds a tag of its own", [](const std::string& s) { return "<b>" + s + "</b>"; }, false},
    };
}

} // namespace liaison
