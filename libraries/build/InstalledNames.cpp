/*
 * Finds the files of a product that would install over one another. `add` hashes a file's
 * component id and its case-folded name, then probes a power-of-two table linearly. It either
 * stores the file's number or answers the number of the file already stored under an equal key. A
 * tag byte from the hash's top bits is compared first, so names are compared only when tags match.
 * The table grows to keep at most half its slots full, and `rehash` places every stored number
 * again by its hash.
 */
#include "libraries/build/InstalledNames.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace pakomo {
namespace {

// Takes the hash's top byte. A hash whose top byte is 0 gets tag 1, so a filled slot never reads
// as empty.
uint8_t tagOf(uint32_t h) {  // never 0, which marks an empty slot
    const auto t = static_cast<uint8_t>(h >> 24);
    return t ? t : 1;
}

}  // namespace

InstalledNames::InstalledNames(const std::vector<build::ProductFile>& files) : files_(files) {
    for (int c = 0; c < 256; ++c) fold_[c] = static_cast<unsigned char>(std::tolower(c));
}

void InstalledNames::reserve(size_t count) {
    // Picks the smallest power of two, at least 64, that keeps `count` files in at most half the
    // slots: a count of 100 gives 256.
    size_t size = 64;
    while (size < count * 2) size *= 2;
    if (size > tags_.size()) rehash(size);
}

size_t InstalledNames::add(size_t i) {
    // Grows before inserting, so an empty slot always remains and the probe loop ends. The table
    // starts with no slots, so the first add makes 64.
    if ((count_ + 1) * 2 > tags_.size()) rehash(std::max<size_t>(64, tags_.size() * 2));
    const uint32_t h = hash(files_[i]);
    const uint8_t tag = tagOf(h);
    const size_t mask = tags_.size() - 1;
    for (size_t s = h & mask;; s = (s + 1) & mask) {
        const uint8_t t = tags_[s];
        if (t == 0) {
            tags_[s] = tag;
            numbers_[s] = static_cast<uint32_t>(i);
            ++count_;
            return None;
        }
        // An equal tag is only a hint; the component id and the folded name decide.
        if (t == tag && same(files_[numbers_[s]], files_[i])) return numbers_[s];
    }
}

uint32_t InstalledNames::hash(const build::ProductFile& f) const {
    // FNV-1a over the folded name, seeded with the component id, then folded to 32 bits.
    uint64_t h = 14695981039346656037ull ^ f.componentId;
    for (char c : f.name) h = (h ^ fold(c)) * 1099511628211ull;
    return static_cast<uint32_t>(h ^ (h >> 32));
}

bool InstalledNames::same(const build::ProductFile& a, const build::ProductFile& b) const {
    return a.componentId == b.componentId &&
           std::equal(a.name.begin(), a.name.end(), b.name.begin(), b.name.end(),
                      [this](char p, char q) { return fold(p) == fold(q); });
}

void InstalledNames::rehash(size_t size) {
    const std::vector<uint8_t> oldTags = std::exchange(tags_, std::vector<uint8_t>(size));
    const std::vector<uint32_t> oldNumbers = std::exchange(numbers_, std::vector<uint32_t>(size));
    const size_t mask = size - 1;
    for (size_t o = 0; o < oldTags.size(); ++o)
        if (oldTags[o] != 0) {
            size_t s = hash(files_[oldNumbers[o]]) & mask;
            while (tags_[s] != 0) s = (s + 1) & mask;
            tags_[s] = oldTags[o];
            numbers_[s] = oldNumbers[o];
        }
}

}  // namespace pakomo
