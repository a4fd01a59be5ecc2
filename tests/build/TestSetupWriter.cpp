// The writer on its own: what it refuses, how it lays stored bytes over discs, and the
// decompression library on what the writer stores.
#include "libraries/build/SetupLayout.h"
#include "libraries/build/SetupWriter.h"
#include "libraries/decompress/ruxdecompress.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace fs = std::filesystem;
using testing_support::readFile;
using testing_support::TempFolder;
using testing_support::writeFile;

namespace {

// Each byte is the low eight bits of one draw from a generator seeded by `seed`, so a given seed
// always yields the same bytes and a failing case repeats; such bytes hardly compress, so their
// stored size stays near their installed size.
std::string randomBytes(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (auto& c : s) c = static_cast<char>(rng());
    return s;
}

// The smallest product the checks accept: component id 1 placed at ^SETUPPATH^ and the one file
// a.txt in it; each refusal case below changes just one thing of it.
build::Product oneComponent(const fs::path& source) {
    build::Product p;
    p.name = "Tool";
    p.version = "1.0";
    p.components.push_back({.id = 1, .name = "Main", .destination = "^SETUPPATH^"});
    p.files.push_back({.componentId = 1, .name = "a.txt", .source = source});
    return p;
}

// Reads four bytes least significant first, from byte 3 down to byte 0, each shifted in below the
// last: bytes 01 00 00 00 give 1; `at + 4` must not pass the end of `s`.
uint32_t u32At(const std::string& s, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(s[at + i]);
    return v;
}

// Each file's stored bytes, collected from the archives by the placements alone.
std::vector<std::string> storedBytesOf(const fs::path& out, const build::Product& p,
                                       const build::BuildResult& r) {
    // Disc d (counted from 1) holds SetupD.RUX in folder DiscD; each archive read must be as long
    // as the result reports.
    std::vector<std::string> archives;
    for (size_t d = 1; d <= r.archiveSizes.size(); ++d) {
        archives.push_back(readFile(out / ("Disc" + std::to_string(d)) / ("Setup" + std::to_string(d) + ".RUX")));
        EXPECT_EQ(archives.back().size(), r.archiveSizes[d - 1]);
    }
    std::vector<std::string> stored(p.files.size());
    for (size_t c = 0; c < p.components.size(); ++c) {
        // firstDisc counts from 1, hence the minus one; pos is not reset between files, so a
        // component's files are taken to follow one another in record order from the component's
        // offset.
        size_t disc = r.components[c].firstDisc - 1, pos = r.components[c].offset;
        for (size_t f = 0; f < p.files.size(); ++f) {
            if (p.files[f].componentId != p.components[c].id) continue;
            for (uint32_t left = r.files[f].storedSize; left > 0;) {
                // At the end of an archive the walk goes on at the start of the next disc; the
                // continue checks the new archive again before taking bytes, and at() throws if
                // the bytes run past the last disc.
                if (pos == archives.at(disc).size()) {
                    ++disc;
                    pos = 0;
                    continue;
                }
                // Takes whichever is less, what the file still needs or what the archive still
                // holds: 100 bytes left with 60 before the archive's end takes 60 here and the
                // other 40 from the next disc.
                size_t n = std::min<size_t>(left, archives.at(disc).size() - pos);
                stored[f] += archives[disc].substr(pos, n);
                pos += n;
                left -= static_cast<uint32_t>(n);
            }
        }
    }
    return stored;
}

// The output is filled with other text first, so output the decompressor left untouched shows up
// as a mismatch; the output is returned whatever the code, which goes to `rc` only when it is
// given.
std::string decompressed(const TempFolder& tmp, const std::string& stored, int* rc = nullptr) {
    writeFile(tmp / "stored", stored);
    writeFile(tmp / "output", "old contents");
    int result = ruxdecompress((tmp / "stored").c_str(), (tmp / "output").c_str());
    if (rc) *rc = result;
    return readFile(tmp / "output");
}

}  // namespace

TEST(SetupWriter, RefusesWhatTheInstallerRefuses) {
    TempFolder tmp;
    writeFile(tmp / "src", "x");
    // One character more than the 32 accepted at the end of this test.
    const std::string long33(33, 'n');
    struct Case {
        const char* name;
        std::function<void(build::Product&)> change;
        const char* expected;  // part of the message
    };
    // The limits show at both ends: a destination of 255 characters is refused and 254 is the
    // stated maximum, a file name of 260 is refused against 259, and root codes 0 and 5 are
    // refused; the id 0 case also clears the files so that the id is the only fault left.
    const std::vector<Case> cases = {
        {"name too wide", [&](auto& p) { p.name = long33; }, "product name is 33 characters"},
        {"name with separator", [](auto& p) { p.name = "a\\b"; }, "holds the character \"\\\""},
        {"version with colon", [](auto& p) { p.version = "C:1"; }, "version \"C:1\" holds the character \":\""},
        {"text with zero byte", [](auto& p) { p.title = std::string("a\0b", 3); }, "zero byte"},
        {"destination too wide", [](auto& p) { p.components[0].destination = std::string(255, 'd'); }, "at most 254"},
        {"destination on the host's root", [](auto& p) { p.components[0].destination = "Z:\\tmp\\x"; }, "outside the machine's drive C:"},
        {"destination on another drive", [](auto& p) { p.components[0].destination = "d:\\x"; }, "outside"},
        {"destination a host path", [](auto& p) { p.components[0].destination = "/tmp/x"; }, "outside"},
        {"destination a network path", [](auto& p) { p.components[0].destination = "\\\\server\\share"; }, "outside"},
        {"default destination on Z:", [](auto& p) { p.defaultDestination = "z:\\x"; }, "destination folder \"z:\\x\" lies outside"},
        {"file name with ..", [](auto& p) { p.files[0].name = "..\\x"; }, "leaves its folder"},
        {"file name inner ..", [](auto& p) { p.files[0].name = "a\\..\\..\\x"; }, "leaves its folder"},
        {"absolute file name", [](auto& p) { p.files[0].name = "\\Windows\\x"; }, "relative"},
        {"drive file name", [](auto& p) { p.files[0].name = "C:x"; }, "drive"},
        {"forward slash", [](auto& p) { p.files[0].name = "a/b"; }, "does not allow"},
        {"empty level", [](auto& p) { p.files[0].name = "a\\\\b"; }, "empty folder level"},
        {"file name too wide", [](auto& p) { p.files[0].name = std::string(260, 'f'); }, "at most 259"},
        {"shortcut with separator", [](auto& p) { p.files[0].shortcut = true; p.files[0].linkText = "..\\x"; }, "holds the character \"\\\""},
        {"orphan file", [](auto& p) { p.files[0].componentId = 9; }, "belongs to no component"},
        {"component id 0", [](auto& p) { p.components[0].id = 0; p.files.clear(); }, "id 0"},
        {"duplicate id", [](auto& p) { p.components.push_back(p.components[0]); }, "Two components"},
        {"missing parent", [](auto& p) { p.components[0].parentId = 7; }, "parent component that does not exist"},
        {"parent cycle", [](auto& p) {
             // B's parent is 1 and 1's parent becomes 2, so each is the other's ancestor.
             p.components.push_back({.id = 2, .parentId = 1, .name = "B"});
             p.components[0].parentId = 2;
         }, "its own ancestor"},
        {"self parent", [](auto& p) { p.components[0].parentId = 1; }, "its own ancestor"},
        {"bad root", [](auto& p) { p.registryEntries.push_back({.componentId = 1, .root = 5, .key = "K"}); }, "root code 5"},
        {"root 0", [](auto& p) { p.registryEntries.push_back({.componentId = 1, .root = 0, .key = "K"}); }, "root code 0"},
        {"type 11", [](auto& p) { p.registryEntries.push_back({.componentId = 1, .root = 3, .key = "K", .type = 11}); }, "its type is none the registry knows"},
        {"short dword", [](auto& p) { p.registryEntries.push_back({.componentId = 1, .root = 3, .key = "K", .type = 4, .data = "0x2A"}); }, "eight hexadecimal"},
        {"bad hex", [](auto& p) { p.registryEntries.push_back({.componentId = 1, .root = 3, .key = "K", .type = 3, .data = "0g,11"}); }, "hexadecimal pairs"},
        {"hex without separator", [](auto& p) { p.registryEntries.push_back({.componentId = 1, .root = 3, .key = "K", .type = 3, .data = "0a1b"}); }, "separated by commas"},
        {"registry orphan", [](auto& p) { p.registryEntries.push_back({.componentId = 4, .root = 3, .key = "K", .type = 1}); }, "no component"},
        {"empty key", [](auto& p) { p.registryEntries.push_back({.componentId = 1, .root = 3, .key = "", .type = 1}); }, "key path"},
    };
    // Each case starts again from the accepted product; the output folder is shared, which works
    // because no case may write anything into it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        build::Product p = oneComponent(tmp / "src");
        c.change(p);
        build::BuildResult r = build::writeSetup(p, {.outputFolder = tmp / "out"});
        EXPECT_NE(r.error.find(c.expected), std::string::npos) << r.error;
        // The refusal comes before anything is written, not after a partial build.
        EXPECT_FALSE(fs::exists(tmp / "out" / "Disc1" / "SetupInfo.RUX"));
    }
    // The widest texts that fit, subfolders in file names and every valid type are accepted.
    build::Product p = oneComponent(tmp / "src");
    // 32 characters is the widest name; the file name is 11 characters of folders plus 248, which
    // makes 259, the widest file name.
    p.name = std::string(32, 'n');
    p.files[0].name = "sub\\deeper\\" + std::string(248, 'f');
    // Types 0 to 10 and 255 pass, against 11 refused above; types 4 and 5 need their data in the
    // form encodeDwordData gives, and the others pass with empty data.
    for (uint8_t type : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 255})
        p.registryEntries.push_back({.componentId = 1, .root = 3, .key = "K", .type = type,
                                     .data = type == 4 || type == 5 ? build::encodeDwordData(1) : ""});
    // checkProduct returns "" for a product it accepts, without any build.
    EXPECT_EQ(build::checkProduct(p), "");
}

// A good entry goes first in each case, so the faulty one is the component's second and the
// message must number it 2.
TEST(SetupWriter, RefusesNamesTheRegistryCannotHoldNamingTheEntry) {
    TempFolder tmp;
    writeFile(tmp / "src", "x");
    struct Case {
        const char* name;
        std::string key, valueName, expected;
    };
    const std::vector<Case> cases = {
        {"line break in the value name", "Software\\Maker", "A\nB", "the value name holds a line break"},
        {"carriage return in the value name", "Software\\Maker", "A\rB", "the value name holds a line break"},
        {"line break in the key", "Software\\Ma\nker", "V", "the key holds a line break"},
        {"carriage return in the key", "Software\\Ma\rker", "V", "the key holds a line break"},
        {"over-long key", "Software\\" + std::string(250, 'k'), "V", "at most 254"},
        {"over-long value name", "Software\\Maker", std::string(255, 'v'), "at most 254"},
        {"empty key", "", "V", "needs a key path"},
        {"two separators in a row", "Software\\\\Maker", "V", "empty key name"},
        {"a \"..\" that climbs above the root", "Software\\..\\..\\Maker", "V", "the key climbs above its root"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        build::Product p = oneComponent(tmp / "src");
        p.registryEntries.push_back(
            {.componentId = 1, .root = 3, .key = "Software\\Fine", .valueName = "V", .type = 1});
        p.registryEntries.push_back(
            {.componentId = 1, .root = 3, .key = c.key, .valueName = c.valueName, .type = 1});
        build::BuildResult r = build::writeSetup(p, {.outputFolder = tmp / "out"});
        // The message names the entry as the publisher sees it: its place, component, root, key and value.
        EXPECT_NE(r.error.find(c.expected), std::string::npos) << r.error;
        EXPECT_NE(r.error.find("Registry entry 2 of component \"" + p.components[0].name + "\""),
                  std::string::npos)
            << r.error;
        // Root code 3 is named HKEY_LOCAL_MACHINE in the message.
        EXPECT_NE(r.error.find("HKEY_LOCAL_MACHINE"), std::string::npos) << r.error;
        EXPECT_NE(r.error.find("key \"" + c.key + "\""), std::string::npos) << r.error;
        EXPECT_NE(r.error.find("value \"" + c.valueName + "\""), std::string::npos) << r.error;
        EXPECT_FALSE(fs::exists(tmp / "out" / "Disc1" / "SetupInfo.RUX"));
    }
    // The user information key becomes a key below HKEY_CURRENT_USER\Software.
    build::Product p = oneComponent(tmp / "src");
    // A user key with a line break is refused, and an empty user key is accepted.
    p.userKey = "Maker\nTool";
    EXPECT_NE(build::checkProduct(p).find("The user information key \"Maker\nTool\" holds a line break"),
              std::string::npos);
    p.userKey = "";
    EXPECT_EQ(build::checkProduct(p), "");
}

// Each kind of name Windows cannot hold, in each place that becomes a file or folder name: the
// build stops with a message that names the text and where it stands, and writes nothing.
TEST(SetupWriter, RefusesNamesWindowsCannotHoldNamingThem) {
    // Each pair is a forbidden text and the reason the message must give for it; control
    // characters are named by their decimal code, and device names are caught in any case and with
    // an extension, quoted as written.
    TempFolder tmp;
    writeFile(tmp / "src", "x");
    const std::vector<std::pair<std::string, std::string>> forbidden = {
        {"f1\x0etxt", "holds the control character 14"}, {"a\x01", "holds the control character 1"},
        {"a<b", "holds the character \"<\""}, {"a>b", "holds the character \">\""},
        {"a\"b", "holds the character \"\"\""}, {"a|b", "holds the character \"|\""},
        {"a?b", "holds the character \"?\""}, {"a*b", "holds the character \"*\""},
        {"name.", "ends with a dot"}, {"name ", "ends with a blank"}, {"CON", "is the device name CON"},
        {"nul.txt", "is the device name nul"}, {"Lpt1.log", "is the device name Lpt1"}};
    // The six places: the file name, a folder level within it, a level of the component's
    // destination, the product's destination, the program group and the shortcut text.
    enum Place { File, FileLevel, Folder, DefaultDestination, Group, Link };
    for (Place place : {File, FileLevel, Folder, DefaultDestination, Group, Link}) {
        for (const auto& [name, why] : forbidden) {
            // to_string of the place gives its number, 0 to 5, in the trace.
            SCOPED_TRACE(std::to_string(place) + ": " + name);
            build::Product p = oneComponent(tmp / "src");
            // The program group and the shortcut are set so that their texts are checked too;
            // unchanged, they are valid.
            p.useProgramGroup = true;
            p.defaultGroup = "Tool";
            p.files[0].shortcut = true;
            p.files[0].linkText = "Start Tool";
            std::string where;  // what the message must name besides the text
            switch (place) {
                case File: p.files[0].name = name; where = "The file \"" + name + "\" of the component \"Main\""; break;
                case FileLevel:
                    // Followed by a further level, the text becomes a folder level rather than the
                    // file's own name.
                    p.files[0].name = name + "\\a.txt";
                    where = "of the component \"Main\" has the folder level \"" + name + "\"";
                    break;
                case Folder:
                    // The text stands between two valid levels of the destination.
                    p.components[0].destination = "^SETUPPATH^\\" + name + "\\bin";
                    where = "Component \"Main\"'s folder";
                    break;
                case DefaultDestination:
                    p.defaultDestination = "C:\\Program Files\\" + name;
                    where = "The product's destination folder";
                    break;
                case Group: p.defaultGroup = "Maker\\" + name; where = "The default program group"; break;
                case Link: p.files[0].linkText = name; where = "The file \"a.txt\" of the component \"Main\"'s shortcut text"; break;
            }
            build::BuildResult r = build::writeSetup(p, {.outputFolder = tmp / "out"});
            EXPECT_NE(r.error.find(where), std::string::npos) << r.error;
            // The quote right before the text means the message quotes the offending level on its
            // own, not only the whole path it stands in.
            EXPECT_NE(r.error.find("\"" + name), std::string::npos) << r.error;
            EXPECT_NE(r.error.find(why + ", which Windows does not allow"), std::string::npos) << r.error;
            EXPECT_FALSE(fs::exists(tmp / "out" / "Disc1" / "SetupInfo.RUX"));
        }
    }
    // Unusual names that Windows holds, and a group that is not in use.
    build::Product p = oneComponent(tmp / "src");
    // Accepted: blanks inside a level, high Latin-1 bytes, a blank before an inner dot,
    // placeholders in the link text and destination, and a destination ending in a backslash;
    // "nul" passes as the group because useProgramGroup is not set here.
    p.files[0].name = "sub dir\\ na\xEFve n\xE4me .txt";
    p.files[0].shortcut = true;
    p.files[0].linkText = "Start ^PRODUCTNAME^";
    p.components[0].destination = "^WINDOWSDRIVE^:\\Caf\xE9 & Co\\";
    p.defaultGroup = "nul";
    EXPECT_EQ(build::checkProduct(p), "");
}

TEST(SetupWriter, RefusesBadOptions) {
    TempFolder tmp;
    writeFile(tmp / "src", "x");
    build::Product p = oneComponent(tmp / "src");
    // Compression levels 20 and 0 are refused, and so is a setup program that does not exist.
    EXPECT_NE(build::writeSetup(p, {.outputFolder = tmp / "o", .compressionLevel = 20}).error, "");
    EXPECT_NE(build::writeSetup(p, {.outputFolder = tmp / "o", .compressionLevel = 0}).error, "");
    EXPECT_NE(build::writeSetup(p, {.outputFolder = tmp / "o", .setupProgram = tmp / "none"}).error, "");
    // A disc too small for the first disc's setup files and one archive byte.
    auto r = build::writeSetup(p, {.outputFolder = tmp / "o", .discCapacity = build::setupInfoSize(p) + 8});
    EXPECT_NE(r.error.find("cannot hold"), std::string::npos) << r.error;
    // A missing source file is only found when the build opens it, and is reported by that name.
    p.files[0].source = tmp / "missing";
    r = build::writeSetup(p, {.outputFolder = tmp / "o"});
    EXPECT_NE(r.error.find("Cannot open the source file"), std::string::npos) << r.error;
    // None of the refused builds left a setup info on the first disc.
    EXPECT_FALSE(fs::exists(tmp / "o" / "Disc1" / "SetupInfo.RUX"));
}

TEST(SetupWriter, WritesLabelsSetupInfoAndProgramCopies) {
    TempFolder tmp;
    writeFile(tmp / "src", "hello");
    writeFile(tmp / "setup-program", "#!program");
    writeFile(tmp / "lib.so", "library");
    build::Product p = oneComponent(tmp / "src");
    const auto r = build::writeSetup(p, {.outputFolder = tmp / "out", .setupProgram = tmp / "setup-program",
                                         .decompressor = tmp / "lib.so"});
    ASSERT_TRUE(r.ok()) << r.error;
    const fs::path d1 = tmp / "out" / "Disc1";
    // The label is two 32-bit values, least significant byte first: this disc's number, 1, and the
    // number of discs, 1.
    EXPECT_EQ(readFile(d1 / "Disc.lbl"), std::string("\x01\0\0\0\x01\0\0\0", 8));
    EXPECT_EQ(readFile(d1 / "Setup.exe"), "#!program");
    // The copied setup program is made executable for its owner.
    EXPECT_TRUE((fs::status(d1 / "Setup.exe").permissions() & fs::perms::owner_exec) != fs::perms::none);
    EXPECT_EQ(readFile(d1 / "libruxdecompress.so"), "library");
    const std::string info = readFile(d1 / "SetupInfo.RUX");
    // The built setup info is exactly setupInfoSize(p) long, which lets the next test work out a
    // disc's overhead before building.
    EXPECT_EQ(info.size(), build::setupInfoSize(p));
    // The file record is the last thing: its sizes and time.
    const size_t rec = info.size() - build::layout::file::Size;
    // "hello" installs as 5 bytes; the stored size recorded must be the one the result reports.
    EXPECT_EQ(u32At(info, rec + build::layout::file::InstalledSize), 5u);
    EXPECT_EQ(u32At(info, rec + build::layout::file::StoredSize), r.files[0].storedSize);
    // The file time is kept as two 32-bit halves; joined, low half first, they must give
    // fileTimeOf the source.
    EXPECT_EQ(u32At(info, rec + build::layout::file::TimeLow) |
                  uint64_t(u32At(info, rec + build::layout::file::TimeHigh)) << 32,
              build::fileTimeOf(tmp / "src"));
    // With one file on one disc, the archive is that file's stored bytes and nothing else.
    EXPECT_EQ(readFile(d1 / "Setup1.RUX").size(), r.files[0].storedSize);

    // A second build of fewer discs removes the discs it no longer has.
    fs::create_directories(tmp / "out" / "Disc2");
    writeFile(tmp / "out" / "Disc2" / "Setup2.RUX", "stale");
    ASSERT_TRUE(build::writeSetup(p, {.outputFolder = tmp / "out"}).ok());
    EXPECT_FALSE(fs::exists(tmp / "out" / "Disc2"));
    EXPECT_FALSE(fs::exists(d1 / "Setup.exe"));  // not given this time
}

TEST(SetupWriter, SpreadsStoredBytesOverDiscsAndEveryFileDecompresses) {
    TempFolder tmp;
    build::Product p;
    p.name = "Spread";
    std::vector<std::string> contents;
    // Two components; a 0-byte file; a file big enough to be streamed (over 4 MiB).
    const std::vector<size_t> sizes = {0, 1000, 70000, 5u << 20, 3, 20000};
    p.components.push_back({.id = 1, .name = "A"});
    p.components.push_back({.id = 2, .name = "B"});
    p.components.push_back({.id = 3, .name = "Empty"});
    for (size_t i = 0; i < sizes.size(); ++i) {
        contents.push_back(sizes[i] < 100000 ? randomBytes(sizes[i], uint32_t(i)) : std::string(sizes[i], 'z'));
        writeFile(tmp / ("f" + std::to_string(i)), contents.back());
        // Record order interleaves the components; each component's bytes still lie together.
        p.files.push_back({.componentId = uint32_t(i % 2 + 1), .name = "f" + std::to_string(i),
                           .source = tmp / ("f" + std::to_string(i))});
    }
    // Progress names each file as it is laid into the archive, in archive order.
    std::vector<std::string> progress;
    // The callback is given how many files are done before this one, the file count and the file's
    // name.
    const auto whole = build::writeSetup(p, {.outputFolder = tmp / "whole", .threads = 3,
                                             .progress = [&](size_t done, size_t count, const std::string& name) {
                                                 progress.push_back(std::to_string(done) + "/" +
                                                                    std::to_string(count) + " " + name);
                                             }});
    ASSERT_TRUE(whole.ok()) << whole.error;
    // Archive order is A's files in record order, then B's, whatever the order of the records.
    EXPECT_EQ(progress, (std::vector<std::string>{"0/6 f0", "1/6 f2", "2/6 f4", "3/6 f1", "4/6 f3", "5/6 f5"}));
    // With no disc capacity given, the whole stream goes in one archive, whose size is the
    // stream's total.
    ASSERT_EQ(whole.archiveSizes.size(), 1u);
    uint64_t total = whole.archiveSizes[0];
    // Disc 1 carries the setup info and a label besides its archive, so a capacity of room +
    // overhead leaves exactly `room` bytes for the archive there.
    const uint64_t overhead = build::setupInfoSize(p) + build::layout::disclabel::Size;

    // Capacities that put archive ends before, at and after file and component boundaries.
    std::vector<uint64_t> rooms = {total / 3, total / 3 + 1, total / 3 - 1};
    uint64_t boundary = 0;
    // The running sum of stored sizes in archive order gives each file's end; after f4 it is also
    // the end of component A.
    for (size_t f : {0, 2, 4, 1, 3, 5}) {  // archive order: component A's files, then B's
        boundary += whole.files[f].storedSize;
        // Only ends past an eighth of the stream and before its end are used, so each capacity
        // splits the stream and the first disc holds a fair part of it.
        if (boundary > total / 8 && boundary < total)
            rooms.insert(rooms.end(), {boundary - 1, boundary, boundary + 1});
    }
    // Nine or more means at least two file ends fell in that range, besides the three thirds.
    ASSERT_GE(rooms.size(), 9u);
    for (uint64_t room : rooms) {
        SCOPED_TRACE(room);
        const fs::path out = tmp / ("r" + std::to_string(room));
        const auto r = build::writeSetup(p, {.outputFolder = out, .discCapacity = room + overhead});
        ASSERT_TRUE(r.ok()) << r.error;
        // The first archive fills its room exactly, or holds the whole stream when the room is
        // bigger.
        EXPECT_EQ(r.archiveSizes[0], std::min(room, total));
        for (size_t d = 1; d < r.archiveSizes.size(); ++d) {
            // Later discs carry a label but no setup info, so their archive may take the whole
            // capacity less the label.
            EXPECT_LE(r.archiveSizes[d], room + overhead - build::layout::disclabel::Size);
            const std::string label = readFile(out / ("Disc" + std::to_string(d + 1)) / "Disc.lbl");
            // Index d is disc d + 1, whose label must give its own number and the disc count.
            EXPECT_EQ(u32At(label, 0), d + 1);
            EXPECT_EQ(u32At(label, 4), r.archiveSizes.size());
        }
        // The bytes are gathered again from the reported placements alone; each file's must
        // decompress, with code 0, to its source.
        const auto stored = storedBytesOf(out, p, r);
        for (size_t f = 0; f < p.files.size(); ++f) {
            int rc = -1;
            EXPECT_EQ(decompressed(tmp, stored[f], &rc), contents[f]) << f;
            EXPECT_EQ(rc, 0);
            EXPECT_EQ(r.files[f].installedSize, contents[f].size());
        }
        // The empty component points at the end of the stream.
        EXPECT_EQ(r.components[2].firstDisc, r.archiveSizes.size());
        EXPECT_EQ(r.components[2].offset, r.archiveSizes.back());
    }
}

TEST(SetupWriter, BigFilesStayOneFrameThatDecompresses) {
    TempFolder tmp;
    // Big enough to be split among the compressor's own threads.
    std::string big;
    // Numbered lines until 40 MiB; i * 7919 % 100003 varies the numbers, so the text compresses
    // but does not repeat one line.
    for (size_t i = 0; big.size() < (40u << 20); ++i) big += "line " + std::to_string(i * 7919 % 100003) + " of a big file\n";
    writeFile(tmp / "big", big);
    build::Product p = oneComponent(tmp / "big");
    const auto r = build::writeSetup(p, {.outputFolder = tmp / "out", .threads = 4});
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.files[0].installedSize, big.size());
    int rc = -1;
    // The one file fills Setup1.RUX, and the whole archive decompresses as one stream; comparing
    // inside EXPECT_TRUE keeps a failure from printing both 40 MiB strings.
    EXPECT_TRUE(decompressed(tmp, readFile(tmp / "out" / "Disc1" / "Setup1.RUX"), &rc) == big);
    EXPECT_EQ(rc, 0);
}

TEST(Decompressor, RefusesDamagedTruncatedAndTrailingBytes) {
    TempFolder tmp;
    // 300000 random bytes then 300000 of 'a'.
    const std::string text = randomBytes(300000, 7) + std::string(300000, 'a');
    writeFile(tmp / "src", text);
    build::Product p = oneComponent(tmp / "src");
    const auto r = build::writeSetup(p, {.outputFolder = tmp / "out"});
    ASSERT_TRUE(r.ok()) << r.error;
    const std::string stored = readFile(tmp / "out" / "Disc1" / "Setup1.RUX");
    int rc = -1;
    EXPECT_EQ(decompressed(tmp, stored, &rc), text);
    EXPECT_EQ(rc, 0);

    std::string flipped = stored;
    // Flips one bit, 0x10, of the middle byte.
    flipped[stored.size() / 2] ^= 0x10;
    // Each of these must give a non-zero code: no bytes, one byte short, half, one bit changed, a
    // byte after the frame, the frame twice and text that is no frame at all.
    const std::vector<std::pair<const char*, std::string>> bad = {
        {"empty", ""},
        {"truncated", stored.substr(0, stored.size() - 1)},
        {"half", stored.substr(0, stored.size() / 2)},
        {"damaged", flipped},
        {"trailing", stored + "x"},
        {"two frames", stored + stored},
        {"not a frame", "plain text, not stored bytes"},
    };
    for (const auto& [name, bytes] : bad) {
        SCOPED_TRACE(name);
        // Only the code is checked here, not what was written.
        decompressed(tmp, bytes, &rc);
        EXPECT_NE(rc, 0);
    }
    // A missing input, an output folder that does not exist and null paths each give a non-zero
    // code.
    EXPECT_NE(ruxdecompress((tmp / "missing").c_str(), (tmp / "output").c_str()), 0);
    EXPECT_NE(ruxdecompress((tmp / "stored").c_str(), (tmp / "no" / "such" / "folder").c_str()), 0);
    EXPECT_NE(ruxdecompress(nullptr, nullptr), 0);
}

// Stored bytes that decompress to more than the file's installed size never write more than it:
// 8 MiB of zeros compress to a few hundred bytes.
TEST(Decompressor, BoundedFormStopsAtTheInstalledSize) {
    TempFolder tmp;
    // 8 << 20 is 8 MiB.
    const size_t size = size_t(8) << 20;
    writeFile(tmp / "src", std::string(size, '\0'));
    const auto r = build::writeSetup(oneComponent(tmp / "src"), {.outputFolder = tmp / "out"});
    ASSERT_TRUE(r.ok()) << r.error;
    const fs::path stored = tmp / "out" / "Disc1" / "Setup1.RUX";
    // Under 4096 bytes stored, so the stored bytes expand far beyond any small limit.
    ASSERT_LT(fs::file_size(stored), 4096u);
    struct Case {
        unsigned long long limit;
        bool ok;
    };
    // The exact size and the largest value pass; one byte short, 20000 and 0 each fail.
    for (const Case& c : {Case{size, true}, Case{~0ULL, true}, Case{size - 1, false}, Case{20000, false}, Case{0, false}}) {
        SCOPED_TRACE(c.limit);
        // Each limit writes its own output file, so no case sees another's output.
        const fs::path output = tmp / ("output" + std::to_string(c.limit));
        const int rc = ruxdecompress_bounded(stored.c_str(), output.c_str(), c.limit);
        EXPECT_EQ(rc == 0, c.ok);
        // Whether it passes or fails, the output never grows beyond the limit or the file's size,
        // whichever is less.
        EXPECT_LE(fs::file_size(output), std::min<unsigned long long>(c.limit, size));
        if (c.ok) {
            EXPECT_EQ(fs::file_size(output), size);
        }
    }
}
