// The decompression library bound by the names of its entries: a library with ruxdecompress alone
// installs a product, and where the library also has ruxdecompress_bounded that one is used, so
// that stored bytes growing past a file's installed size stop at that size.
#include "InstallerTestSupport.h"
#include "installer/logic/CInstallEngine.h"
#include "installer/logic/Decompressor.h"
#include "installer/logic/StringTable.h"

using namespace setup;
using namespace setup_test;

namespace fs = std::filesystem;

namespace {

DecompressorEntries gLibrary;
int gPlainCalls = 0;
int gBoundedCalls = 0;
uintmax_t gLargestOutput = 0;

void noteOutput(const char* output) {
    std::error_code ec;
    gLargestOutput = std::max(gLargestOutput, fs::file_size(output, ec));
}
int plain(const char* stored, const char* output) {
    ++gPlainCalls;
    int r = gLibrary.decompress(stored, output);
    noteOutput(output);
    return r;
}
int bounded(const char* stored, const char* output, unsigned long long maxBytes) {
    ++gBoundedCalls;
    int r = gLibrary.bounded(stored, output, maxBytes);
    noteOutput(output);
    return r;
}

// Binds the library as Setup does, from a folder where it lies under the name Setup looks for.
// Copied once per folder: a library already loaded is never written over.
void load(const fs::path& library, const fs::path& folder) {
    fs::copy_file(library, folder / "libruxdecompress.so");
    gLibrary = LoadDecompressorFrom(folder);
}

// The run calls the library's entries through the counters above.
void bind(SetupRun& run) {
    run.app->decompress = &plain;
    run.app->decompressBounded = gLibrary.bounded ? &bounded : nullptr;
    gPlainCalls = gBoundedCalls = 0;
    gLargestOutput = 0;
}

}  // namespace

TEST(DecompressorLibrary, BindsRuxdecompressByNameAndPrefersTheBoundedEntry) {
    struct Case {
        const char* name;
        fs::path library;
        bool hasBounded;
    };
    const std::vector<Case> cases = {{"ruxdecompress alone", PLAIN_DECOMPRESSOR, false},
                                     {"the installer's library, with both entries", FULL_DECOMPRESSOR, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TempFolder folder{"decompressor"};
        load(c.library, folder.path());
        ASSERT_NE(gLibrary.decompress, nullptr);
        EXPECT_EQ(gLibrary.bounded != nullptr, c.hasBounded);
        {
            // A product of a few files installs through the library.
            SetupRun run;
            FxProduct fx;
            fx.files = {FxFile{1, "app.exe", "program bytes"}, FxFile{1, "empty.dat", ""},
                        FxFile{1, "big.txt", std::string(300000, 'b')}};
            run.prepare(fx);
            bind(run);
            ASSERT_EQ(run.install(), result::Complete);
            EXPECT_EQ(gPlainCalls, c.hasBounded ? 0 : 3);
            EXPECT_EQ(gBoundedCalls, c.hasBounded ? 3 : 0);
            for (const auto& f : fx.files)
                EXPECT_EQ(testing_support::readFile(*run.machine.hostPath(fx.destination + "\\" + f.name)), f.content);
        }
        {
            // Stored bytes of 8 MiB for a file of 20,000 bytes: a damaged file either way, and with
            // the bounded entry never more than 20,000 bytes written.
            SetupRun run;
            FxProduct fx;
            fx.files = {FxFile{1, "bomb.bin", std::string(20000, 'z')}};
            fx.files[0].stored = zstdCompress(std::string(size_t(8) << 20, '\0'));
            run.ui.message(ids::DecompressError, answer::Ok, fx.destination + "\\bomb.bin");
            run.prepare(fx);
            bind(run);
            const auto before = snapshot(run.machine);
            EXPECT_EQ(run.install(), result::Error);
            EXPECT_EQ(snapshot(run.machine), before);
            if (c.hasBounded) {
                EXPECT_LE(gLargestOutput, 20000u);
            }
        }
    }
    // A folder without the library binds nothing.
    testing_support::TempFolder empty{"no-decompressor"};
    EXPECT_EQ(LoadDecompressorFrom(empty.path()).decompress, nullptr);
}
