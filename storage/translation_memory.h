#pragma once
// The operator's own translations: a Chinese input, folded for matching
// (text/text_fold.h), to the English the operator sent for it instead of
// the machine's. Holds
// at most `capacity` pairs; past that the least recently used go. Texts
// are kept as UTF-8, the form of the file. One thread at a time (the UI
// thread in the program).

#include "text/gbk_text.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace liaison {

inline constexpr std::size_t kMemoryCapacity = 20000;

struct MemoryPair {
    std::string chinese;       // UTF-8, as the operator typed it
    std::string english;       // UTF-8, as it was sent
    std::int64_t lastUsed = 0; // seconds since the epoch
    friend bool operator==(const MemoryPair&, const MemoryPair&) = default;
};

class TranslationMemory {
public:
    explicit TranslationMemory(std::size_t capacity = kMemoryCapacity);

    // Replaces the contents: the most recently used first, duplicates of a
    // folded Chinese text lose to the more recent one, the cap applies.
    void load(std::vector<MemoryPair> pairs);

    // The English remembered for an input whose folded form matches
    // exactly; marks the pair used at `now`.
    std::optional<GbkText> lookup(const GbkText& chinese, std::int64_t now);
    // The same without marking it used.
    bool contains(const GbkText& chinese) const;
    // Remembers (or replaces) the English of an input. An input that folds
    // to nothing, or an empty English, is not remembered.
    void remember(const GbkText& chinese, const GbkText& english, std::int64_t now);
    // False when nothing was remembered for it.
    bool forget(const GbkText& chinese);
    // By the folded key that rows() gives, for the list of pairs.
    bool forgetKey(const std::string& key);
    bool setEnglish(const std::string& key, const std::string& englishUtf8);

    struct Row {
        std::string key;
        MemoryPair pair;
    };
    // Every pair, the most recently used first.
    std::vector<Row> rows() const;
    std::vector<MemoryPair> pairs() const;
    std::size_t size() const { return m_entries.size(); }
    // Goes up with every change, so a saver can tell it has work.
    std::uint64_t revision() const { return m_revision; }

private:
    struct Entry {
        // What a lookup reads and writes first, side by side.
        GbkText english;         // what a lookup gives, converted once
        std::uint64_t order = 0; // of use: the smallest goes first at the cap
        MemoryPair pair;
    };
    using Entries = std::unordered_map<std::string, Entry>;
    void touch(Entry& entry, std::int64_t now);
    std::vector<Entries::const_iterator> byRecentUse() const;
    void dropOverCapacity();

    std::size_t m_capacity;
    // Keyed by the folded Chinese; each pair lives in its own node of the
    // map, so a key typed costs the hash, one node and its English, as a
    // plain map of texts would. The order of use is a counter, so a hit
    // moves nothing. Dropping at the cap scans, but only a send past the
    // cap adds a pair.
    Entries m_entries;
    std::uint64_t m_useCount = 0;
    std::uint64_t m_revision = 0;
    mutable std::string m_probe; // the folded input of a lookup, kept to spare an allocation a key
};

} // namespace liaison
