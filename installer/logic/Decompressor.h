#pragma once
// The decompression library's one function, ruxdecompress(stored, output): 0 when the output file
// holds the whole decompressed file. A library may also offer a bounded form, which takes the
// file's installed size as well and refuses (non-zero) stored bytes that would decompress to more.
#include <filesystem>

namespace setup {

using DecompressFunction = int (*)(const char* storedPath, const char* outputPath);
using BoundedDecompressFunction = int (*)(const char* storedPath, const char* outputPath,
                                          unsigned long long maxBytes);

// The entries of one decompression library, bound by their names: ruxdecompress, which every
// such library has, and ruxdecompress_bounded where it has that too. Both null when there is no
// library with ruxdecompress.
struct DecompressorEntries {
    DecompressFunction decompress = nullptr;
    BoundedDecompressFunction bounded = nullptr;
};

// Binds the entries of the library in `folder` (libruxdecompress.so, also under the names
// ruxdecompress.so and ruxdecompress.dll, the first that has ruxdecompress).
DecompressorEntries LoadDecompressorFrom(const std::filesystem::path& folder);
// The same for the folder of the running program, where the build puts the library beside Setup.
DecompressorEntries LoadDecompressorBesideProgram();

}  // namespace setup
