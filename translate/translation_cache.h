#pragma once
// The translations of this run, by (text, route, engine), the least
// recently used dropped first once `capacity` entries are held. Only
// translations go in; a failure is never remembered.
// Not thread-safe: its owner (the engine chain) holds it under its lock.

#include "translate/translation_client.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

namespace liaison {

class TranslationCache {
public:
    explicit TranslationCache(std::size_t capacity);

    // The translation, which then counts as just used.
    // `generation`: what the engine's answers depend on beyond the text and
    // the route (its glossary, say); an answer of another is not found.
    std::optional<GbkText> find(
        const GbkText& text, const TranslationRoute& route, std::size_t engine, std::uint64_t generation = 0);
    void store(const GbkText& text, const TranslationRoute& route, std::size_t engine, const GbkText& translation,
        std::uint64_t generation = 0);
    std::size_t size() const { return m_order.size(); }

private:
    static std::string keyOf(
        const GbkText& text, const TranslationRoute& route, std::size_t engine, std::uint64_t generation);

    std::size_t m_capacity;
    // Most recently used first.
    std::list<std::pair<std::string, GbkText>> m_order;
    std::unordered_map<std::string, std::list<std::pair<std::string, GbkText>>::iterator> m_index;
};

} // namespace liaison
