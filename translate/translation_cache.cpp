#include "translate/translation_cache.h"

namespace liaison {

TranslationCache::TranslationCache(std::size_t capacity)
    : m_capacity(capacity)
{
}

std::string TranslationCache::keyOf(
    const GbkText& text, const TranslationRoute& route, std::size_t engine, std::uint64_t generation)
{
    // Engine and route first, ended by "|", so no text can pose as another
    // engine's or route's key. The English route keeps its old key; another
    // language goes in with its length, so that no code can pose either.
    std::string key = std::to_string(engine);
    if (generation != 0)
        key += '#' + std::to_string(generation);
    if (!route.english())
        key += ':' + std::to_string(route.language.size()) + ':' + route.language;
    key += route.toChinese() ? ">zh|" : ">en|";
    key += text.bytes();
    return key;
}

std::optional<GbkText> TranslationCache::find(
    const GbkText& text, const TranslationRoute& route, std::size_t engine, std::uint64_t generation)
{
    const auto found = m_index.find(keyOf(text, route, engine, generation));
    if (found == m_index.end())
        return std::nullopt;
    m_order.splice(m_order.begin(), m_order, found->second);
    return found->second->second;
}

void TranslationCache::store(const GbkText& text, const TranslationRoute& route, std::size_t engine,
    const GbkText& translation, std::uint64_t generation)
{
    if (m_capacity == 0)
        return;
    std::string key = keyOf(text, route, engine, generation);
    if (const auto found = m_index.find(key); found != m_index.end()) {
        found->second->second = translation;
        m_order.splice(m_order.begin(), m_order, found->second);
        return;
    }
    if (m_order.size() >= m_capacity) {
        m_index.erase(m_order.back().first);
        m_order.pop_back();
    }
    m_order.emplace_front(key, translation);
    m_index.emplace(std::move(key), m_order.begin());
}

} // namespace liaison
