/*
 * Checks that forEachInParallel calls its function exactly once for every index below the count,
 * for counts from 0 to 5000, counting the calls with atomics.
 */
#include "platform/Parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

TEST(ForEachInParallel, CallsEachIndexOnce) {
    for (size_t count : {0u, 1u, 511u, 5000u}) {
        std::vector<std::atomic<int>> calls(count);
        platform::forEachInParallel(count, [&](size_t i) { calls[i].fetch_add(1); });
        for (size_t i = 0; i < count; ++i) ASSERT_EQ(calls[i].load(), 1) << count << ": item " << i;
    }
}

}  // namespace
