#include "runtime/ui/detail/CodeUnitSort.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace runtime::detail {
namespace {

// A text with the three code units from where the sort has got to, held beside it so that
// splitting the texts reads no text: 17 bits a unit, the unit plus one, 0 past the end, so that a
// shorter text comes before the longer one.
struct Key {
    uint64_t units;
    const QChar* text;
    int length;
    int item;
};

constexpr int kUnitsHeld = 3;

inline void hold(Key& k, int depth) {
    uint64_t units = 0;
    for (int i = depth; i < depth + kUnitsHeld; ++i)
        units = (units << 17) | (i < k.length ? uint64_t(k.text[i].unicode()) + 1 : 0);
    k.units = units;
}

// Whether `a` goes before `b`, both known equal before `depth` and holding the units from there.
bool before(const Key& a, const Key& b, int depth) {
    if (a.units != b.units) return a.units < b.units;
    const int common = std::min(a.length, b.length);
    for (int i = depth + kUnitsHeld; i < common; ++i)
        if (a.text[i] != b.text[i]) return a.text[i].unicode() < b.text[i].unicode();
    if (a.length != b.length) return a.length < b.length;
    return a.item < b.item;
}

void insertionSort(Key* keys, int n, int depth) {
    for (int i = 1; i < n; ++i) {
        Key k = keys[i];
        int j = i;
        for (; j > 0 && before(k, keys[j - 1], depth); --j) keys[j] = keys[j - 1];
        keys[j] = k;
    }
}

uint64_t median(uint64_t a, uint64_t b, uint64_t c) { return std::max(std::min(a, b), std::min(std::max(a, b), c)); }

void byItem(Key* keys, int n) {
    std::sort(keys, keys + n, [](const Key& a, const Key& b) { return a.item < b.item; });
}

// Three-way radix quicksort: the texts are split by their units held into those below, at and
// above a pivot; those at it go on with the next units. The largest part is worked in the loop and
// the others recursively, so that the recursion stays within log2(n) calls deep.
void radixQuicksort(Key* keys, int n, int depth) {
    while (n > 1) {
        if (n < 16) {
            insertionSort(keys, n, depth);
            return;
        }
        const uint64_t pivot = median(keys[0].units, keys[n / 2].units, keys[n - 1].units);
        int lt = 0, i = 0, gt = n - 1;
        while (i <= gt) {
            const uint64_t units = keys[i].units;
            if (units < pivot) std::swap(keys[lt++], keys[i++]);
            else if (units > pivot) std::swap(keys[i], keys[gt--]);
            else ++i;
        }
        // [0, lt) below, [lt, gt] at the pivot, (gt, n) above. Texts at a pivot that ends within
        // the units held are equal: they keep their numbers' order. The others at it go on with
        // their next units.
        const bool ended = (pivot & 0x1FFFF) == 0;
        struct Part {
            Key* keys;
            int n;
            bool atPivot;
        };
        const Part parts[3] = {{keys, lt, false}, {keys + lt, gt - lt + 1, true}, {keys + gt + 1, n - gt - 1, false}};
        // The depth a part goes on from, -1 when it is ordered already.
        auto ready = [&](const Part& part) {
            if (!part.atPivot) return depth;
            if (ended) {
                byItem(part.keys, part.n);
                return -1;
            }
            for (int k = 0; k < part.n; ++k) hold(part.keys[k], depth + kUnitsHeld);
            return depth + kUnitsHeld;
        };
        int largest = 0;
        for (int p = 1; p < 3; ++p)
            if (parts[p].n > parts[largest].n) largest = p;
        for (int p = 0; p < 3; ++p)
            if (p != largest)
                if (const int from = ready(parts[p]); from >= 0) radixQuicksort(parts[p].keys, parts[p].n, from);
        depth = ready(parts[largest]);
        if (depth < 0) return;
        keys = parts[largest].keys;
        n = parts[largest].n;
    }
}

}  // namespace

void sortByCodeUnits(std::vector<int>& order, const std::vector<QStringView>& texts, bool descending) {
    std::vector<Key> keys;
    keys.reserve(order.size());
    for (int item : order) {
        const QStringView t = texts[static_cast<size_t>(item - 1)];
        keys.push_back({0, t.constData(), static_cast<int>(t.size()), item});
    }
    // What all the texts begin with orders none of them: the sort starts after it.
    int shared = keys.empty() ? 0 : keys[0].length;
    for (const Key& k : keys) {
        const int most = std::min(shared, k.length);
        int i = 0;
        while (i < most && k.text[i] == keys[0].text[i]) ++i;
        shared = i;
    }
    for (Key& k : keys) hold(k, shared);
    radixQuicksort(keys.data(), static_cast<int>(keys.size()), shared);
    if (descending) {
        // The other way round, and each run of equal texts back in its numbers' order.
        std::reverse(keys.begin(), keys.end());
        auto same = [](const Key& a, const Key& b) {
            return a.length == b.length && std::equal(a.text, a.text + a.length, b.text);
        };
        for (size_t from = 0; from < keys.size();) {
            size_t to = from + 1;
            while (to < keys.size() && same(keys[from], keys[to])) ++to;
            std::reverse(keys.begin() + static_cast<long>(from), keys.begin() + static_cast<long>(to));
            from = to;
        }
    }
    for (size_t i = 0; i < keys.size(); ++i) order[i] = keys[i].item;
}

}  // namespace runtime::detail
