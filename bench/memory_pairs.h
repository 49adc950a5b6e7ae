#pragma once
// A translation memory full to its cap with pairs shaped like real replies:
// a Chinese sentence of 8 to 30 characters and an English of 30 to 90
// letters, the same every run.

#include "storage/translation_memory.h"

#include <random>
#include <string>
#include <vector>

namespace liaison::bench {

inline std::vector<MemoryPair> fullMemoryPairs(std::size_t count = kMemoryCapacity)
{
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> han(0x4E00, 0x9FA5);
    std::uniform_int_distribution<int> chineseLength(8, 30);
    std::uniform_int_distribution<int> englishLength(30, 90);
    std::uniform_int_distribution<int> letter('a', 'z');
    std::vector<MemoryPair> pairs;
    pairs.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        MemoryPair pair;
        for (int n = chineseLength(random); n > 0; --n) {
            const int c = han(random); // three UTF-8 bytes
            pair.chinese += static_cast<char>(0xE0 | (c >> 12));
            pair.chinese += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            pair.chinese += static_cast<char>(0x80 | (c & 0x3F));
        }
        for (int n = englishLength(random); n > 0; --n)
            pair.english += n % 7 == 0 ? ' ' : static_cast<char>(letter(random));
        pair.lastUsed = 1700000000 + static_cast<std::int64_t>(i);
        pairs.push_back(std::move(pair));
    }
    return pairs;
}

} // namespace liaison::bench
