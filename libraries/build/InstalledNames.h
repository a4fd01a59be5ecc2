#pragma once
// The files of a product by component and name without regard to letter case, as Windows
// compares names: two files that meet here would be installed one over the other.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "libraries/build/SetupWriter.h"

namespace pakomo {

// An open-addressing table of file numbers, with no allocation per file. A byte of each name's
// hash stands apart from the numbers: the bytes of a large product still fit in the processor's
// cache, so that only a rare equal byte looks at the number and the name.
class InstalledNames {
public:
    static constexpr size_t None = SIZE_MAX;

    // The files stay the caller's; the table holds their numbers.
    explicit InstalledNames(const std::vector<build::ProductFile>& files);

    // Room for `count` files without growing.
    void reserve(size_t count);
    // Adds file i; answers the file that has its name already, or None.
    size_t add(size_t i);

private:
    unsigned char fold(char c) const { return fold_[static_cast<unsigned char>(c)]; }
    uint32_t hash(const build::ProductFile& f) const;
    bool same(const build::ProductFile& a, const build::ProductFile& b) const;
    void rehash(size_t size);

    const std::vector<build::ProductFile>& files_;
    std::vector<uint8_t> tags_;      // per slot: 0 empty, else a byte of the name's hash
    std::vector<uint32_t> numbers_;  // per slot: the file's number
    size_t count_ = 0;
    unsigned char fold_[256];  // the C library's lower case of every byte
};

}  // namespace pakomo
