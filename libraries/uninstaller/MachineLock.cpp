/*
 * Takes the machine's installer lock for an uninstall and labels it with what this uninstall
 * removes, so that a Setup run or a second uninstall that finds the lock held can say who holds
 * it. recordedProduct reads only the head of the record: a four-byte little-endian length, then
 * that many bytes of product name. lockMachine tries the lock once and never waits. On success it
 * tells the lock the product, or the record path, or only that RUXUninst runs. On failure it fills
 * `why` and answers nullopt.
 */
#include "libraries/uninstaller/MachineLock.h"

#include "libraries/uninstaller/UninstallRecord.h"

#include <cstring>

namespace uninstaller {

namespace {

// The product a record names at its head, without reading the rest; empty when it cannot be read.
std::string recordedProduct(const platform::Machine& machine, std::string_view recordPath) {
    std::string error;
    const auto file = readRecordFile(machine, recordPath, error);
    if (!file) return {};
    const std::span<const uint8_t> bytes = file->bytes();
    if (bytes.size() < 4) return {};
    // Bytes 0..3 form the length, lowest byte first: 05 00 00 00 followed by "Acme1" gives a
    // length of 5.
    const std::size_t length = std::size_t(bytes[0]) | std::size_t(bytes[1]) << 8 | std::size_t(bytes[2]) << 16 |
                               std::size_t(bytes[3]) << 24;
    // A zero length, one above 300, or a record shorter than its head claims all give the empty
    // name, so the caller falls back to naming the record path.
    if (length == 0 || length > 300 || bytes.size() < 4 + length) return {};
    const char* name = reinterpret_cast<const char*>(bytes.data() + 4);
    // strnlen stops at the first NUL inside the stated length, so padding zeros after the name are
    // not kept.
    return std::string(name, strnlen(name, length));
}

}  // namespace

std::optional<platform::InstallerLock> lockMachine(const platform::Machine& machine, std::string_view recordPath,
                                                   std::string& why) {
    auto lock = platform::InstallerLock::tryAcquire(machine);
    if (lock) {
        const std::string product = recordedProduct(machine, recordPath);
        // An unreadable record only changes this sentence; the lock is still held and returned.
        lock->tell(!product.empty()     ? "RUXUninst is removing " + product
                   : recordPath.empty() ? std::string("RUXUninst is running")
                                        : "RUXUninst is removing the product of " + std::string(recordPath));
        return std::move(*lock);
    }
    // A sharing violation means someone else holds the lock, and only then is the holder's own
    // sentence added; any other failure passes on the platform's error text.
    if (lock.code() == platform::err::SharingViolation) {
        const std::string holder = platform::InstallerLock::holderSays(machine);
        why = "Setup or another uninstall is running on this computer, so nothing has been removed. " +
              (holder.empty() ? std::string() : holder + ". ") + "Wait until it has ended, then start the uninstall again.";
    } else {
        why = "The uninstall cannot start, so nothing has been removed: " + lock.error().text;
    }
    return std::nullopt;
}

}  // namespace uninstaller
