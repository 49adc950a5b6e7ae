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
    for (MemoryPair& pair : pairs) {
        if (m_index.size() >= m_capacity)
            break;
        std::string key = foldForMatch(std::string_view(pair.chinese));
        if (key.empty() || pair.english.empty() || m_index.count(key))
            continue;
        GbkText english = utf8ToGbk(pair.english);
        m_entries.push_back(Entry{key, std::move(pair), std::move(english)});
        m_index.emplace(std::move(key), std::prev(m_entries.end()));
    }
    ++m_revision;
}

std::optional<GbkText> TranslationMemory::lookup(const GbkText& chinese, std::int64_t now)
{
    if (m_index.empty())
        return std::nullopt;
    const auto found = m_index.find(foldForMatch(chinese));
    if (found == m_index.end())
        return std::nullopt;
    touch(found->second, now);
    return found->second->english;
}

bool TranslationMemory::contains(const GbkText& chinese) const
{
    return m_index.count(foldForMatch(chinese)) != 0;
}

void TranslationMemory::remember(const GbkText& chinese, const GbkText& english, std::int64_t now)
{
    std::string key = foldForMatch(chinese);
    if (key.empty() || english.empty())
        return;
    MemoryPair pair{gbkToUtf8(chinese), gbkToUtf8(english), now};
    if (const auto found = m_index.find(key); found != m_index.end()) {
        Entry& entry = *found->second;
        entry.pair = std::move(pair);
        entry.english = english;
        touch(found->second, now);
        return;
    }
    m_entries.push_front(Entry{key, std::move(pair), english});
    m_index.emplace(std::move(key), m_entries.begin());
    dropOverCapacity();
    ++m_revision;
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
    m_entries.erase(found->second);
    m_index.erase(found);
    ++m_revision;
    return true;
}

bool TranslationMemory::setEnglish(const std::string& key, const std::string& englishUtf8)
{
    const auto found = m_index.find(key);
    if (found == m_index.end() || englishUtf8.empty())
        return false;
    Entry& entry = *found->second;
    entry.pair.english = englishUtf8;
    entry.english = utf8ToGbk(englishUtf8);
    ++m_revision;
    return true;
}

std::vector<TranslationMemory::Row> TranslationMemory::rows() const
{
    std::vector<Row> out;
    out.reserve(m_entries.size());
    for (const Entry& entry : m_entries)
        out.push_back(Row{entry.key, entry.pair});
    return out;
}

std::vector<MemoryPair> TranslationMemory::pairs() const
{
    std::vector<MemoryPair> out;
    out.reserve(m_entries.size());
    for (const Entry& entry : m_entries)
        out.push_back(entry.pair);
    return out;
}

void TranslationMemory::touch(std::list<Entry>::iterator entry, std::int64_t now)
{
    entry->pair.lastUsed = now;
    m_entries.splice(m_entries.begin(), m_entries, entry);
    ++m_revision;
}

void TranslationMemory::dropOverCapacity()
{
    while (m_index.size() > m_capacity) {
        m_index.erase(m_entries.back().key);
        m_entries.pop_back();
    }
}

} // namespace liaison
