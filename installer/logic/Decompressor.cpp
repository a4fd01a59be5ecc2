#include "installer/logic/Decompressor.h"

#include "platform/Process.h"

#include <dlfcn.h>

namespace setup {

DecompressorEntries LoadDecompressorFrom(const std::filesystem::path& folder) {
    std::error_code ec;
    for (const char* name : {"libruxdecompress.so", "ruxdecompress.so", "ruxdecompress.dll"}) {
        auto path = folder / name;
        if (!std::filesystem::exists(path, ec)) continue;
        // Kept loaded for the rest of the program, as a library bound at load time would be.
        void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!library) continue;
        if (void* plain = dlsym(library, "ruxdecompress")) {
            return {reinterpret_cast<DecompressFunction>(plain),
                    reinterpret_cast<BoundedDecompressFunction>(dlsym(library, "ruxdecompress_bounded"))};
        }
        dlclose(library);
    }
    return {};
}

DecompressorEntries LoadDecompressorBesideProgram() {
    return LoadDecompressorFrom(platform::ownExecutablePath().parent_path());
}

}  // namespace setup
