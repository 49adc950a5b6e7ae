/*
 * Maps each Chinese input, folded for matching, to an Entry that keeps its English twice: as
 * GbkText for lookups and inside the UTF-8 MemoryPair for saving. Recency is a counter,
 * m_useCount, stamped into Entry::order on each load, touch or insert. Eviction removes the
 * smallest order, and listing sorts by order, largest first. Every change raises m_revision.
 */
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
    // The sort is stable, so pairs with the same lastUsed keep their file order. Of two pairs that
    // fold to one key, the earlier one in this order wins.
    std::stable_sort(
        pairs.begin(), pairs.end(), [](const MemoryPair& a, const MemoryPair& b) { return a.lastUsed > b.lastUsed; });
    m_entries.reserve(std::min(pairs.size(), m_capacity));
    // Orders count down from size-1 and m_useCount starts at size, so every later use ranks above
    // every loaded pair. Example: 3 pairs get orders 2, 1, 0, and the next touch gets 4.
    m_useCount = pairs.size();
    std::uint64_t order = pairs.size();
    for (MemoryPair& pair : pairs) {
        --order; // the file's most recent pair is the last to go
        // The pairs are sorted newest first, so the ones cut off at the cap are the least recent.
        if (m_entries.size() >= m_capacity)
            break;
        std::string key = foldForMatch(utf8ToGbk(pair.chinese));
        // Empty folds, empty English and later duplicates are skipped, but they still used up
        // their order value.
        if (key.empty() || pair.english.empty() || m_entries.count(key))
            continue;
        GbkText english = utf8ToGbk(pair.english);
        m_entries.emplace(std::move(key), Entry{std::move(english), order, std::move(pair)});
    }
    ++m_revision;
}

std::optional<GbkText> TranslationMemory::lookup(const GbkText& chinese, std::int64_t now)
{
    if (m_entries.empty())
        return std::nullopt;
    // Folds into the reused m_probe buffer, so no new string is allocated per lookup.
    foldForMatch(chinese, m_probe);
    const auto found = m_entries.find(m_probe);
    if (found == m_entries.end())
        return std::nullopt;
    touch(found->second, now);
    return found->second.english;
}

// Still const, because it writes only the mutable m_probe.
bool TranslationMemory::contains(const GbkText& chinese) const
{
    foldForMatch(chinese, m_probe);
    return m_entries.count(m_probe) != 0;
}

void TranslationMemory::remember(const GbkText& chinese, const GbkText& english, std::int64_t now)
{
    std::string key = foldForMatch(chinese);
    if (key.empty() || english.empty())
        return;
    MemoryPair pair{gbkToUtf8(chinese), gbkToUtf8(english), now};
    // An existing key keeps its node. touch() gives it the newest order and raises the revision,
    // and the size does not change, so nothing is evicted.
    if (const auto found = m_entries.find(key); found != m_entries.end()) {
        Entry& entry = found->second;
        entry.pair = std::move(pair);
        entry.english = english;
        touch(entry, now);
        return;
    }
    m_entries.emplace(std::move(key), Entry{english, ++m_useCount, std::move(pair)});
    ++m_revision;
    dropOverCapacity();
}

bool TranslationMemory::forget(const GbkText& chinese)
{
    return forgetKey(foldForMatch(chinese));
}

bool TranslationMemory::forgetKey(const std::string& key)
{
    if (m_entries.erase(key) == 0)
        return false;
    ++m_revision;
    return true;
}

bool TranslationMemory::setEnglish(const std::string& key, const std::string& englishUtf8)
{
    const auto found = m_entries.find(key);
    // An empty English is refused, as in remember(). The order and lastUsed are left as they are.
    if (found == m_entries.end() || englishUtf8.empty())
        return false;
    Entry& entry = found->second;
    entry.pair.english = englishUtf8;
    entry.english = utf8ToGbk(englishUtf8);
    ++m_revision;
    return true;
}

std::vector<TranslationMemory::Entries::const_iterator> TranslationMemory::byRecentUse() const
{
    std::vector<Entries::const_iterator> order;
    order.reserve(m_entries.size());
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
        order.push_back(it);
    // Orders are unique, so this ordering is total.
    std::sort(order.begin(), order.end(), [](auto a, auto b) { return a->second.order > b->second.order; });
    return order;
}

std::vector<TranslationMemory::Row> TranslationMemory::rows() const
{
    std::vector<Row> out;
    out.reserve(m_entries.size());
    for (const auto& entry : byRecentUse())
        out.push_back(Row{entry->first, entry->second.pair});
    return out;
}

std::vector<MemoryPair> TranslationMemory::pairs() const
{
    std::vector<MemoryPair> out;
    out.reserve(m_entries.size());
    for (const auto& entry : byRecentUse())
        out.push_back(entry->second.pair);
    return out;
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
        // Each eviction is a linear scan for the smallest order.
        const auto oldest = std::min_element(m_entries.begin(), m_entries.end(),
            [](const auto& a, const auto& b) { return a.second.order < b.second.order; });
        m_entries.erase(oldest);
    }
}

} // namespace liaison
