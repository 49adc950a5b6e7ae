#include "storage/translation_memory.h"

#include "text/codepage.h"
#include "text/text_fold.h"

#include <algorithm>

namespace liaison {

TranslationMemory::TranslationMemory(std::size_t capacity)
    : m_capacity(capacity)
{
}

void TranslationMemory::load(std::vector<MemoryPair> pairs)
{
    m_entries.clear();
    m_index.clear();
    std::stable_sort(
        pairs.begin(), pairs.end(), [](const MemoryPair& a, const MemoryPair& b) { return a.lastUsed > b.lastUsed; });
    const std::size_t expected = std::min(pairs.size(), m_capacity);
    m_entries.reserve(expected);
    m_index.reserve(expected);
    m_useCount = pairs.size();
    std::uint64_t order = pairs.size();
    for (MemoryPair& pair : pairs) {
        --order; // the file's most recent pair is the last to go
        if (m_entries.size() >= m_capacity)
            break;
        std::string key = foldForMatch(utf8ToGbk(pair.chinese));
        if (key.empty() || pair.english.empty() || m_index.count(key))
            continue;
        GbkText english = utf8ToGbk(pair.english);
        add(std::move(key), std::move(pair), std::move(english), order);
    }
    ++m_revision;
}

std::optional<GbkText> TranslationMemory::lookup(const GbkText& chinese, std::int64_t now)
{
    if (m_index.empty())
        return std::nullopt;
    foldForMatch(chinese, m_probe);
    const auto found = m_index.find(m_probe);
    if (found == m_index.end())
        return std::nullopt;
    Entry& entry = m_entries[found->second];
    touch(entry, now);
    return entry.english;
}

bool TranslationMemory::contains(const GbkText& chinese) const
{
    foldForMatch(chinese, m_probe);
    return m_index.count(m_probe) != 0;
}

void TranslationMemory::remember(const GbkText& chinese, const GbkText& english, std::int64_t now)
{
    std::string key = foldForMatch(chinese);
    if (key.empty() || english.empty())
        return;
    MemoryPair pair{gbkToUtf8(chinese), gbkToUtf8(english), now};
    if (const auto found = m_index.find(key); found != m_index.end()) {
        Entry& entry = m_entries[found->second];
        entry.pair = std::move(pair);
        entry.english = english;
        touch(entry, now);
        return;
    }
    add(std::move(key), std::move(pair), english, ++m_useCount);
    ++m_revision;
    dropOverCapacity();
}

bool TranslationMemory::forget(const GbkText& chinese)
{
    return forgetKey(foldForMatch(chinese));
}

bool TranslationMemory::forgetKey(const std::string& key)
{
    const auto found = m_index.find(key);
    if (found == m_index.end())
        return false;
    erase(found->second);
    ++m_revision;
    return true;
}

bool TranslationMemory::setEnglish(const std::string& key, const std::string& englishUtf8)
{
    const auto found = m_index.find(key);
    if (found == m_index.end() || englishUtf8.empty())
        return false;
    Entry& entry = m_entries[found->second];
    entry.pair.english = englishUtf8;
    entry.english = utf8ToGbk(englishUtf8);
    ++m_revision;
    return true;
}

std::vector<const TranslationMemory::Entry*> TranslationMemory::byRecentUse() const
{
    std::vector<const Entry*> order;
    order.reserve(m_entries.size());
    for (const Entry& entry : m_entries)
        order.push_back(&entry);
    std::sort(order.begin(), order.end(), [](const Entry* a, const Entry* b) { return a->order > b->order; });
    return order;
}

std::vector<TranslationMemory::Row> TranslationMemory::rows() const
{
    std::vector<Row> out;
    out.reserve(m_entries.size());
    for (const Entry* entry : byRecentUse())
        out.push_back(Row{entry->key, entry->pair});
    return out;
}

std::vector<MemoryPair> TranslationMemory::pairs() const
{
    std::vector<MemoryPair> out;
    out.reserve(m_entries.size());
    for (const Entry* entry : byRecentUse())
        out.push_back(entry->pair);
    return out;
}

void TranslationMemory::add(std::string key, MemoryPair pair, GbkText english, std::uint64_t order)
{
    m_index.emplace(key, static_cast<std::uint32_t>(m_entries.size()));
    m_entries.push_back(Entry{std::move(key), std::move(pair), std::move(english), order});
}

void TranslationMemory::erase(std::size_t position)
{
    m_index.erase(m_entries[position].key);
    if (position + 1 != m_entries.size()) {
        m_entries[position] = std::move(m_entries.back());
        m_index[m_entries[position].key] = static_cast<std::uint32_t>(position);
    }
    m_entries.pop_back();
}

void TranslationMemory::touch(Entry& entry, std::int64_t now)
{
    entry.pair.lastUsed = now;
    entry.order = ++m_useCount;
    ++m_revision;
}

void TranslationMemory::dropOverCapacity()
{
    while (m_entries.size() > m_capacity) {
        const auto oldest = std::min_element(
            m_entries.begin(), m_entries.end(), [](const Entry& a, const Entry& b) { return a.order < b.order; });
        erase(static_cast<std::size_t>(oldest - m_entries.begin()));
    }
}

} // namespace liaison
