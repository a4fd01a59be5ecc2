/*
 * Tests the Files layer of an emulated machine. It maps Windows paths, in any letter case, onto a
 * host folder under the machine's root and answers with Windows error codes. A fixture opens one
 * Machine per test and builds a Files over it. Tests write host files directly through c() and
 * then drive Files, or the reverse, to check copies, moves, listings, temp names, file times, PE
 * version reading, locks, injected faults and errno mapping. The last three tests build a Files
 * limited to WriteScope::MachineDrives and plant symbolic links to host folders beside the machine
 * root. Every write through such a link must be refused with AccessDenied while the host stays
 * untouched.
 */
#include "platform/Faults.h"
#include "platform/Files.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "support/PeImage.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;
using namespace platform;
using testing_support::makePeImage;
using testing_support::readFile;
using testing_support::writeFile;

namespace {

// Each test gets a fresh Machine; the result of Machine::open() is dereferenced unchecked, so a
// failed open is not handled here. Members are built in declaration order, so files is made from
// an already opened machine.
class FilesTest : public ::testing::Test {
protected:
    Machine machine = *Machine::open();
    Files files{machine};
    // Maps a relative host path into drive C's folder: "Windows/Temp/a.txt" becomes
    // root/drive_c/Windows/Temp/a.txt, which Files sees as C:\Windows\Temp\a.txt.
    fs::path c(std::string_view rel) const { return machine.root() / "drive_c" / rel; }
};

// Views the string's bytes without copying, so the span is valid only while that string lives;
// callers pass named locals for this reason.
std::span<const uint8_t> asBytes(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

TEST(FileTimes, WindowsTicksRoundTripThroughHostTimes) {
    // 2000-01-01 00:00:00 UTC is 125911584000000000 ticks after 1601.
    auto y2k = std::chrono::file_clock::from_sys(std::chrono::sys_seconds{std::chrono::sys_days{std::chrono::year{2000} / 1 / 1}});
    EXPECT_EQ(toFileTime(y2k).ticks, 125911584000000000ull);
    // The value one tick above the y2k value checks that a single tick survives the trip to host
    // time and back.
    for (uint64_t ticks : {125911584000000000ull, 125911584000000001ull, 133000000012345678ull,
                           116444736000000000ull})
        EXPECT_EQ(toFileTime(fromFileTime(FileTime{ticks})).ticks, ticks);
    // fromParts takes the low half first and the high half second, as low() and high() read back.
    FileTime t = FileTime::fromParts(0x89ABCDEF, 0x01234567);
    EXPECT_EQ(t.low(), 0x89ABCDEFu);
    EXPECT_EQ(t.high(), 0x01234567u);
}

TEST_F(FilesTest, TimesAreSetAndReadAndCopyKeepsTheLastWriteTime) {
    writeFile(c("Windows/Temp/a.txt"), "abc");
    FileTimes set;
    set.lastWrite = FileTime{125911584000000000ull + 1234567};
    set.lastAccess = FileTime{125911584000000000ull + 99};
    // The times are set through an upper-case spelling and read through a lower-case one, so both
    // must find the same host file a.txt.
    ASSERT_TRUE(files.setTimes("C:\\Windows\\Temp\\A.TXT", set).ok());
    auto got = files.times("c:\\windows\\temp\\a.txt");
    ASSERT_TRUE(got.ok());
    EXPECT_EQ(got->lastWrite, set.lastWrite);
    EXPECT_EQ(got->lastAccess, set.lastAccess);

    // The copy must carry the last-write time and the three bytes to the new name.
    ASSERT_TRUE(files.copy("C:\\Windows\\Temp\\a.txt", "C:\\Program Files\\b.txt").ok());
    EXPECT_EQ(readFile(c("Program Files/b.txt")), "abc");
    EXPECT_EQ(files.times("C:\\Program Files\\b.txt")->lastWrite, set.lastWrite);
    EXPECT_EQ(*files.length("C:\\Program Files\\b.txt"), 3u);

    // Copy replaces an existing file and leaves no temporary behind.
    writeFile(c("Windows/Temp/a.txt"), "longer");
    // The upper-case destination B.TXT must replace the existing b.txt rather than add a second
    // file. The listing must then hold only b.txt, with no leftover temporary.
    ASSERT_TRUE(files.copy("C:\\Windows\\Temp\\a.txt", "C:\\Program Files\\B.TXT").ok());
    EXPECT_EQ(readFile(c("Program Files/b.txt")), "longer");
    EXPECT_EQ(*files.entries("C:\\Program Files"), (std::vector<std::string>{"b.txt"}));
}

TEST_F(FilesTest, CopyCarriesEveryByteOfLargeFilesAndOfFilesWithoutASize) {
    // 1048579 bytes, which is three past a power of two. The i / 4096 term shifts the pattern
    // every 4096 bytes, so a block written at the wrong place or dropped at the tail would not
    // compare equal.
    std::string big((1 << 20) + 3, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = char(i * 7 + i / 4096);
    writeFile(c("Windows/Temp/big.bin"), big);
    ASSERT_TRUE(files.copy("C:\\Windows\\Temp\\big.bin", "C:\\Program Files\\big.bin").ok());
    EXPECT_TRUE(readFile(c("Program Files/big.bin")) == big);

    // A pseudo-file reports no size and no bytes to the kernel's copy, yet it has content.
    ASSERT_TRUE(files.copy("/proc/self/status", "C:\\Program Files\\status.txt").ok());
    // The copy must hold real content, so the test looks for a field the pseudo-file is known to
    // contain.
    EXPECT_NE(readFile(c("Program Files/status.txt")).find("Pid:"), std::string::npos);
    // The listing holds exactly the two copied names, in the order shown.
    EXPECT_EQ(*files.entries("C:\\Program Files"), (std::vector<std::string>{"big.bin", "status.txt"}));
}

// All calls run while the cases array is built, in the order listed. Every call is expected to
// fail, so none changes what a later case sees.
TEST_F(FilesTest, OperationsAnswerWindowsErrorCodes) {
    writeFile(c("Windows/file.txt"), "x");
    fs::create_directories(c("Windows/Full/Sub"));
    struct Case {
        const char* what;
        uint32_t code;
        Status status;
    } cases[] = {
        {"copy a missing file", err::FileNotFound, files.copy("C:\\Windows\\none.txt", "C:\\Windows\\y")},
        {"copy from a missing folder", err::PathNotFound, files.copy("C:\\Nowhere\\a", "C:\\Windows\\y")},
        {"copy into a missing folder", err::PathNotFound, files.copy("C:\\Windows\\file.txt", "C:\\Nowhere\\y")},
        {"copy a folder", err::AccessDenied, files.copy("C:\\Windows\\Full", "C:\\Windows\\y")},
        {"move onto an existing file", err::AlreadyExists, files.move("C:\\Windows\\file.txt", "C:\\Windows\\System32\\..\\FILE.TXT\\..\\Full")},
        {"move a missing file", err::FileNotFound, files.move("C:\\Windows\\none", "C:\\Windows\\y")},
        {"remove a missing file", err::FileNotFound, files.remove("C:\\Windows\\none")},
        {"remove a folder as a file", err::AccessDenied, files.remove("C:\\Windows\\Full")},
        {"create an existing folder", err::AlreadyExists, files.createFolder("C:\\WINDOWS\\full")},
        {"create a folder in a missing one", err::PathNotFound, files.createFolder("C:\\No\\Such")},
        {"remove a folder with content", err::DirNotEmpty, files.removeFolder("C:\\Windows\\Full")},
        {"remove a missing folder", err::FileNotFound, files.removeFolder("C:\\Windows\\Empty")},
        {"climb above the drive", err::BadPathname, files.createFolder("C:\\..\\outside")},
    };
    // The description is printed beside any mismatch so a failing case can be told apart.
    for (const auto& k : cases) EXPECT_EQ(k.status.code(), k.code) << k.what;
    // For a missing file, length answers FileNotFound while subfolders answers PathNotFound. The
    // code depends on whether the last name is taken as a file or as a folder.
    EXPECT_EQ(files.length("C:\\Windows\\none").code(), err::FileNotFound);
    EXPECT_EQ(files.subfolders("C:\\Windows\\none").code(), err::PathNotFound);
    EXPECT_TRUE(files.exists("C:\\Windows\\file.txt"));
    EXPECT_FALSE(files.isFolder("C:\\Windows\\file.txt"));
    // Names are matched in any case: full\SUB finds the folder created as Full/Sub.
    EXPECT_TRUE(files.isFolder("C:\\Windows\\full\\SUB"));
}

TEST_F(FilesTest, FoldersAreCreatedMovedListedAndRemoved) {
    ASSERT_TRUE(files.createFolder("C:\\Windows\\Start Menu\\Programs\\Acme Tools").ok());
    ASSERT_TRUE(files.createFolder("C:\\Windows\\Start Menu\\Programs\\zeta").ok());
    writeFile(c("Windows/Start Menu/Programs/Readme.lnk"), "");
    // subfolders leaves out the file Readme.lnk, while entries below includes it. Both answer in
    // the order shown.
    EXPECT_EQ(*files.subfolders(machine.programsFolder()), (std::vector<std::string>{"Acme Tools", "zeta"}));
    EXPECT_EQ(*files.entries(machine.programsFolder()),
              (std::vector<std::string>{"Acme Tools", "Readme.lnk", "zeta"}));
    ASSERT_TRUE(files.move("C:\\Windows\\Start Menu\\Programs\\Readme.lnk", "C:\\Windows\\Start Menu\\Programs\\zeta\\R.lnk").ok());
    EXPECT_TRUE(fs::exists(c("Windows/Start Menu/Programs/zeta/R.lnk")));
    // The file is removed through a spelling whose folder and file names differ in case from the
    // names on disk.
    ASSERT_TRUE(files.remove("C:\\Windows\\Start Menu\\Programs\\ZETA\\r.lnk").ok());
    ASSERT_TRUE(files.removeFolder("C:\\Windows\\Start Menu\\Programs\\Zeta").ok());
    EXPECT_FALSE(fs::exists(c("Windows/Start Menu/Programs/zeta")));
}

TEST_F(FilesTest, TempFileNamesAreUniqueEmptyAndInTheWindowsManner) {
    std::set<std::string> names;
    // Fifty calls must each create a distinct empty file in the temp folder.
    for (int i = 0; i < 50; ++i) {
        auto name = files.tempFileName(machine.tempFolder(), "RUXSETUP");
        ASSERT_TRUE(name.ok()) << name.error().text;
        // The leaf is everything after the last backslash.
        std::string leaf = name->substr(name->rfind('\\') + 1);
        // Only the first three characters of the prefix "RUXSETUP" are used, so every name starts
        // C:\Windows\Temp\RUX.
        EXPECT_EQ(name->rfind("C:\\Windows\\Temp\\RUX", 0), 0u) << *name;
        ASSERT_GT(leaf.size(), 7u);
        EXPECT_EQ(leaf.substr(leaf.size() - 4), ".TMP");
        // Between the three-character prefix and ".TMP" there must be only upper-case hex digits.
        // For RUX1A2.TMP, size 10 gives substr(3, 3) = "1A2".
        EXPECT_EQ(leaf.substr(3, leaf.size() - 7).find_first_not_of("0123456789ABCDEF"), std::string::npos) << leaf;
        // Each generated name already exists as an empty file.
        EXPECT_EQ(*files.length(*name), 0u);
        names.insert(*name);
    }
    EXPECT_EQ(names.size(), 50u);
    // A missing folder is reported as PathNotFound rather than creating anything.
    EXPECT_EQ(files.tempFileName("C:\\NoSuchFolder", "RUX").code(), err::PathNotFound);
    // A number given makes the name of that number and creates nothing; CREATE_NEW then makes it
    // once only.
    EXPECT_EQ(*files.tempFileName(machine.tempFolder(), "RUXSETUP", 0x1A2), "C:\\Windows\\Temp\\RUX1A2.TMP");
    EXPECT_FALSE(files.exists("C:\\Windows\\Temp\\RUX1A2.TMP"));
    EXPECT_TRUE(files.createNew("C:\\Windows\\Temp\\RUX1A2.TMP").ok());
    // A lower-case spelling of the created name counts as the same file and answers FileExists.
    EXPECT_EQ(files.createNew("C:\\Windows\\Temp\\rux1a2.tmp").code(), err::FileExists);
    EXPECT_EQ(files.createNew("C:\\NoSuchFolder\\RUX1.TMP").code(), err::PathNotFound);
}

TEST_F(FilesTest, FileVersionComesFromThePeVersionResource) {
    testing_support::PeVersionFields v{0x00020003, 0x00040005, 0x00060007, 0x00080009};
    writeFile(c("Windows/System32/with.dll"), makePeImage(v));
    writeFile(c("Windows/System32/without.dll"), makePeImage(std::nullopt));
    writeFile(c("Windows/System32/icononly.dll"), makePeImage(std::nullopt, 3));
    writeFile(c("Windows/System32/text.txt"), "MZ but nothing more");
    writeFile(c("Windows/System32/wide.dll"), makePeImage(v, 16, true));
    // The path is upper case while the file on disk is lower case.
    auto with = files.fileVersion("C:\\Windows\\System32\\WITH.DLL");
    ASSERT_TRUE(with.ok());
    ASSERT_TRUE(with->has_value());
    // The outer dereference takes the successful result and the inner one takes the version inside
    // the optional.
    EXPECT_EQ(**with, (FixedFileVersion{0x00020003, 0x00040005, 0x00060007, 0x00080009}));
    auto wide = files.fileVersion("C:\\Windows\\System32\\wide.dll");
    ASSERT_TRUE(wide.ok() && wide->has_value());
    // wide.dll is built with other makePeImage arguments but must yield the same four version
    // fields.
    EXPECT_EQ(**wide, **with);
    // An image without a version, or a text that merely starts with MZ, is ok with no value. Only
    // a missing file is an error.
    for (const char* none : {"without.dll", "icononly.dll", "text.txt"}) {
        auto r = files.fileVersion(std::string("C:\\Windows\\System32\\") + none);
        ASSERT_TRUE(r.ok()) << none;
        EXPECT_FALSE(r->has_value()) << none;
    }
    EXPECT_EQ(files.fileVersion("C:\\Windows\\System32\\missing.dll").code(), err::FileNotFound);
}

TEST(PeVersion, DamagedImagesNeverReadOutsideTheirBytes) {
    std::string good = makePeImage(testing_support::PeVersionFields{1, 2, 3, 4});
    // The unchanged image must give a version, so later failures come from the damage and not from
    // the builder.
    ASSERT_TRUE(fixedFileVersionOf(asBytes(good)).has_value());
    // Every truncation, and every single byte set to 0xFF, answers without crashing; a cut
    // image never has a version.
    for (size_t n = 0; n < good.size(); ++n) {
        std::string cut = good.substr(0, n);
        EXPECT_FALSE(fixedFileVersionOf(asBytes(cut)).has_value()) << n;
    }
    // Each byte in turn is set to 0xFF. The result is ignored; the call only has to return.
    for (size_t i = 0; i < good.size(); ++i) {
        std::string bad = good;
        bad[i] = char(0xFF);
        (void)fixedFileVersionOf(asBytes(bad));
    }
    std::string wrongSignature = good;
    // Zeroing this one byte of the good image must make the reader refuse it.
    wrongSignature[0x200 + 0x58 + 40] = 0;
    EXPECT_FALSE(fixedFileVersionOf(asBytes(wrongSignature)).has_value());
}

TEST_F(FilesTest, ExclusiveLockMakesTheFileInUse) {
    writeFile(c("Windows/System32/shared.dll"), "x");
    EXPECT_FALSE(files.inUse("C:\\Windows\\System32\\shared.dll"));
    {
        // The lock is taken on the host path and held until the end of this block.
        auto lock = FileLock::acquire(c("Windows/System32/shared.dll"));
        ASSERT_TRUE(lock.ok());
        EXPECT_TRUE(files.inUse("C:\\Windows\\System32\\SHARED.DLL"));
        // A second exclusive lock on the same file fails, as do remove, open for writing and copy.
        EXPECT_EQ(FileLock::acquire(c("Windows/System32/shared.dll")).code(), err::SharingViolation);
        EXPECT_EQ(files.remove("C:\\Windows\\System32\\shared.dll").code(), err::SharingViolation);
        EXPECT_EQ(files.openForWrite("C:\\Windows\\System32\\shared.dll").code(), err::SharingViolation);
        EXPECT_EQ(files.copy("C:\\Windows\\System32\\shared.dll", "C:\\Windows\\x.dll").code(), err::SharingViolation);
    }
    // Leaving the block released the lock, so the file is free again. A missing file is never
    // reported as in use.
    EXPECT_FALSE(files.inUse("C:\\Windows\\System32\\shared.dll"));
    EXPECT_FALSE(files.inUse("C:\\Windows\\System32\\missing.dll"));
}

TEST_F(FilesTest, InjectedFaultsMakeNamedOperationsFail) {
    writeFile(c("Windows/a.txt"), "x");
    // The fault path is given in lower case and, for the second fault, with forward slashes. It
    // must still match the backslash and mixed-case spellings used below. The count 2 makes it
    // fail twice.
    ASSERT_TRUE(injectFault(machine, FaultKind::CreateFolder, "c:\\program files\\Acme", err::AccessDenied, 2).ok());
    ASSERT_TRUE(injectFault(machine, FaultKind::OpenFile, "C:/Windows/A.TXT", err::SharingViolation).ok());
    // A folder other than the named one is not affected.
    EXPECT_EQ(files.createFolder("C:\\Program Files\\Other").code(), 0u);
    EXPECT_EQ(files.createFolder("C:\\Program Files\\ACME").code(), err::AccessDenied);
    EXPECT_EQ(files.createFolder("C:\\Program Files\\Acme").code(), err::AccessDenied);
    // The third attempt succeeds because the two failures were used up.
    EXPECT_EQ(files.createFolder("C:\\Program Files\\Acme").code(), 0u);  // used up after two
    for (int i = 0; i < 3; ++i) {  // times < 0: always
        EXPECT_EQ(files.openForRead("C:\\Windows\\a.txt").code(), err::SharingViolation);
        // Copy opens its source, so the OpenFile fault on a.txt also fails the copy.
        EXPECT_EQ(files.copy("C:\\Windows\\a.txt", "C:\\Windows\\b.txt").code(), err::SharingViolation);
    }
    // Opening another file is unaffected by a fault on a.txt.
    EXPECT_EQ(files.openForWrite("C:\\Windows\\b.txt").code(), 0u);
    ASSERT_TRUE(clearFaults(machine).ok());
    // Once the faults are cleared, the same copy goes through.
    EXPECT_TRUE(files.copy("C:\\Windows\\a.txt", "C:\\Windows\\b.txt").ok());
}

// Each row ties an errno value to a Windows code and that code's message text.
TEST(SystemErrors, TextsAsWindowsWordsThemMappedFromErrno) {
    struct Case {
        int errnoValue;
        uint32_t code;
        const char* text;
    } cases[] = {
        {ENOENT, 2, "The system cannot find the file specified."},
        {ENOTDIR, 3, "The system cannot find the path specified."},
        {EACCES, 5, "Access is denied."},
        {ENOMEM, 8, "Not enough storage is available to process this command."},
        {EWOULDBLOCK, 32, "The process cannot access the file because it is being used by another process."},
        {EEXIST, 183, "Cannot create a file when that file already exists."},
        {ENOSPC, 112, "There is not enough space on the disk."},
        {ENOTEMPTY, 145, "The directory is not empty."},
        {ENAMETOOLONG, 206, "The filename or extension is too long."},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(errorFromErrno(k.errnoValue), k.code) << k.errnoValue;
        EXPECT_EQ(systemErrorText(k.code), k.text);
        Error e = errorFromErrnoValue(k.errnoValue, "C:\\x");
        // errorFromErrnoValue appends the given path in brackets after the message.
        EXPECT_EQ(e.text, std::string(k.text) + " (C:\\x)");
    }
    EXPECT_EQ(systemErrorText(err::MoreData), "More data is available.");
    // An unknown code has empty text, and makeError falls back to "Error 99999.".
    EXPECT_EQ(systemErrorText(99999), "");
    EXPECT_EQ(makeError(99999).text, "Error 99999.");
}

}  // namespace

// Setup and the uninstaller change only the machine's own drives: no other drive, no host path,
// no symbolic link that leads out; reading stays allowed everywhere.
TEST_F(FilesTest, MachineDrivesScopeChangesNothingOutsideTheMachine) {
    // host is a sibling of the machine root, so it lies outside every machine drive.
    const fs::path host = machine.root().parent_path() / "host";
    fs::create_directories(host / "folder");
    writeFile(host / "kept.txt", "host file");
    fs::create_directories(c("inside"));
    // out leads to the host folder, out.txt to a host file, dangling to a host path that does not
    // exist yet, and in to a folder that stays inside.
    fs::create_directory_symlink(host, c("out"));
    fs::create_symlink(host / "kept.txt", c("out.txt"));
    fs::create_symlink(host / "not-yet", c("dangling"));
    fs::create_directory_symlink(c("inside"), c("in"));
    writeFile(c("source.txt"), "new bytes");
    const Files scoped(machine, WriteScope::MachineDrives);
    const std::string hostWin = machine.windowsPath(host);
    // C:\inside\..\out\made resolves to C:\out\made, which passes through the outward link.
    const std::vector<std::string> outside = {
        hostWin + "\\kept.txt", hostWin + "\\folder", hostWin + "\\made", host.string() + "/made",
        "C:\\out\\kept.txt", "C:\\out\\folder", "C:\\out\\made", "C:\\OUT\\made\\deeper", "C:\\out.txt",
        "C:\\dangling", "C:\\inside\\..\\out\\made",
    };
    for (const auto& path : outside) {
        SCOPED_TRACE(path);
        // The error text is printed alongside a wrong code.
        auto refused = [&](const Status& s) { EXPECT_EQ(s.code(), err::AccessDenied) << s.error().text; };
        // changeablePath must refuse the path and name it in its message.
        auto changeable = machine.changeablePath(path);
        ASSERT_FALSE(changeable.ok());
        EXPECT_NE(changeable.error().text.find(path), std::string::npos) << changeable.error().text;
        refused(scoped.copy("C:\\source.txt", path));
        refused(scoped.move("C:\\source.txt", path));
        refused(scoped.remove(path));
        refused(scoped.createFolder(path));
        refused(scoped.removeFolder(path));
        refused(scoped.setTimes(path, {{}, {}, FileTime{1}}));
        EXPECT_EQ(scoped.openForWrite(path).code(), err::AccessDenied);
        EXPECT_EQ(scoped.tempFileName(path, "RUX").code(), err::AccessDenied);
        EXPECT_EQ(scoped.createNew(path).code(), err::AccessDenied);
        EXPECT_EQ(scoped.openFolder(path).code(), err::AccessDenied);
        // For paths that lead to an existing host file, moving it away is refused too, since the
        // move would remove it from outside.
        if (path.ends_with("kept.txt") || path.ends_with("out.txt")) refused(scoped.move(path, "C:\\taken.txt"));
    }
    // Refused for a link, a path names the link that leads out; a message that names the path
    // says the rest of it.
    const struct {
        const char* path;
        const char* why;
        const char* reason;
    } links[] = {
        {"C:\\OUT\\made\\deeper", "C:\\out is a link that leads out of them",
         "it lies outside this machine's drives: C:\\out is a link that leads out of them"},
        {"C:\\out.txt", "C:\\out.txt is a link that leads out of them",
         "it lies outside this machine's drives: it is a link that leads out of them"},
        {"C:\\dangling", "C:\\dangling is a link that leads to nothing there",
         "it lies outside this machine's drives: it is a link that leads to nothing there"},
    };
    // reasonFor turns the message into a reason: the link is named when it is a folder above the
    // path, and "it" when the link is the path itself.
    for (const auto& l : links) {
        const Error error = machine.changeablePath(l.path).error();
        EXPECT_NE(error.text.find(l.why), std::string::npos) << error.text;
        EXPECT_EQ(reasonFor(error, l.path), l.reason);
    }
    // The test expects reasonFor to drop the bracketed path and the final period. It does so
    // whether the bracketed path matches the one given, is absent, or differs.
    EXPECT_EQ(reasonFor(makeError(err::AccessDenied, "C:\\x"), "C:\\x"), "Access is denied");
    EXPECT_EQ(reasonFor(makeError(err::AccessDenied), "C:\\x"), "Access is denied");
    EXPECT_EQ(reasonFor(makeError(err::DiskFull, "/host/registry/HKEY_LOCAL_MACHINE.reg"), "HKEY_LOCAL_MACHINE\\Software"),
              "There is not enough space on the disk");
    // None of the refused calls left a mark on the host, and the refused moves kept source.txt
    // intact.
    EXPECT_EQ(readFile(host / "kept.txt"), "host file");
    EXPECT_TRUE(fs::is_directory(host / "folder"));
    EXPECT_FALSE(fs::exists(host / "made"));
    EXPECT_FALSE(fs::exists(host / "not-yet"));
    EXPECT_EQ(readFile(c("source.txt")), "new bytes");

    // Inside, also through a link that stays inside, and with the host's form of the machine's own
    // drive; reading a host file is allowed.
    EXPECT_TRUE(scoped.copy(hostWin + "\\kept.txt", "C:\\in\\copied.txt").ok());
    EXPECT_EQ(readFile(c("inside/copied.txt")), "host file");
    EXPECT_TRUE(scoped.createFolder(machine.windowsPath(c("inside")) + "\\sub").ok());
    // "Z:" followed by the host's own path of inside/sub2 is another spelling of the machine's
    // drive and is accepted.
    EXPECT_TRUE(scoped.createFolder("Z:" + c("inside/sub2").string()).ok());
    EXPECT_TRUE(scoped.remove("C:\\inside\\copied.txt").ok());
    // Without the scope, the same calls still reach the host (the authoring program writes discs there).
    EXPECT_TRUE(files.createFolder(hostWin + "\\made").ok());
}

// What stands at a removed name decides, in the machine's drives as anywhere: a file goes in any
// spelling, a link goes without what it leads to, a folder or a file in use stays; by its path or
// through its folder held open, alike.
TEST_F(FilesTest, RemovingInTheMachineDrivesTakesOnlyAFileThatIsFree) {
    const Files scoped(machine, WriteScope::MachineDrives);
    struct Case {
        std::string name;
        std::function<void()> place;  // puts what stands at C:\Rm\it.txt
        std::string path;
        uint32_t code;
        bool gone;  // whether C:\Rm\it.txt is gone afterwards
    };
    // For the link case, only the link goes while target.txt stays. For "nothing" and "no folder",
    // gone is true simply because nothing stood there.
    const std::vector<Case> cases = {
        {"a file", [&] { writeFile(c("Rm/it.txt"), "x"); }, "C:\\Rm\\it.txt", 0, true},
        {"a file in another case", [&] { writeFile(c("Rm/it.txt"), "x"); }, "C:\\RM\\IT.TXT", 0, true},
        {"a folder", [&] { fs::create_directories(c("Rm/it.txt")); }, "C:\\Rm\\it.txt", err::AccessDenied, false},
        {"a link to a file of the machine",
         [&] { fs::create_symlink(c("Rm/target.txt"), c("Rm/it.txt")); }, "C:\\Rm\\it.txt", 0, true},
        {"nothing", [] {}, "C:\\Rm\\it.txt", err::FileNotFound, true},
        {"no folder", [] {}, "C:\\Rm\\none\\it.txt", err::PathNotFound, true},
    };
    // Splits the path at the last backslash, opens the folder and removes the leaf through it. A
    // failed open passes its own error through.
    auto throughFolder = [&](const std::string& path) {
        const std::size_t slash = path.rfind('\\');
        auto folder = scoped.openFolder(path.substr(0, slash));
        return folder ? folder->removeFile(path.substr(slash + 1)) : Status(folder.error());
    };
    // Every case runs once by path and once through the held folder.
    for (bool held : {false, true}) {
        for (const auto& k : cases) {
            SCOPED_TRACE(k.name + (held ? ", through the folder held open" : ""));
            // C:\Rm is rebuilt before each case so that earlier cases leave nothing behind.
            fs::remove_all(c("Rm"));
            fs::create_directories(c("Rm"));
            writeFile(c("Rm/target.txt"), "target");
            k.place();
            EXPECT_EQ((held ? throughFolder(k.path) : scoped.remove(k.path)).code(), k.code);
            // symlink_status looks at the name itself, so a link still counts as present even if
            // its target is gone.
            EXPECT_EQ(!fs::exists(fs::symlink_status(c("Rm/it.txt"))), k.gone);
            EXPECT_EQ(readFile(c("Rm/target.txt")), "target");
        }
    }

    writeFile(c("Rm/used.txt"), "x");
    auto folder = scoped.openFolder("C:\\Rm");
    ASSERT_TRUE(folder.ok());
    {
        auto lock = FileLock::acquire(c("Rm/used.txt"));
        ASSERT_TRUE(lock.ok());
        EXPECT_EQ(scoped.remove("C:\\Rm\\used.txt").code(), err::SharingViolation);
        EXPECT_EQ(scoped.remove("C:\\Rm\\USED.TXT").code(), err::SharingViolation);
        // The held folder also matches names in any case and respects the lock.
        EXPECT_EQ(folder->removeFile("USED.TXT").code(), err::SharingViolation);
        EXPECT_TRUE(fs::exists(c("Rm/used.txt")));
    }
    // A name that is more than one level is for the path's own resolution.
    for (const char* name : {"sub\\x.txt", "..", "it.txt.", "it.txt "})
        EXPECT_EQ(folder->removeFile(name).code(), err::InvalidName) << name;
    // With the lock released, the same remove now succeeds.
    EXPECT_TRUE(scoped.remove("C:\\Rm\\used.txt").ok());
    EXPECT_FALSE(fs::exists(c("Rm/used.txt")));

    // The folder held open is the one that was checked: swapped for a link out of the machine
    // since, its files are still found in it, and nothing where the link leads is touched.
    const fs::path host = machine.root().parent_path() / "host-held";
    writeFile(host / "it.txt", "host");
    writeFile(c("Rm/it.txt"), "mine");
    // The checked folder is moved aside and a link to the host is put at its name.
    fs::rename(c("Rm"), c("Rm.old"));
    fs::create_directory_symlink(host, c("Rm"));
    // The held folder still refers to Rm.old, so its it.txt goes and the host copy stays.
    EXPECT_TRUE(folder->removeFile("it.txt").ok());
    EXPECT_FALSE(fs::exists(c("Rm.old/it.txt")));
    EXPECT_EQ(readFile(host / "it.txt"), "host");
    // Opening C:\Rm anew sees the outward link and is refused.
    EXPECT_EQ(scoped.openFolder("C:\\Rm").code(), err::AccessDenied);
    // Cleanup removes the link, the moved folder and the host folder so later tests start clean.
    fs::remove(c("Rm"));
    fs::remove_all(c("Rm.old"));
    fs::remove_all(host);
}

// A folder once found real is not looked at again while it stays where it is. Moved or deleted,
// by another program between two runs or during one, with a link put in its place (or in the
// place of a folder above it), it is looked at again and the link refused.
TEST_F(FilesTest, FoldersReplacedByLinksAfterTheyWereCheckedAreRefused) {
    // host is a sibling of the machine root, outside every machine drive.
    const fs::path host = machine.root().parent_path() / "host-replaced";
    writeFile(c("source.txt"), "new bytes");
    // The link leads to a host folder that has the same names inside.
    auto link = [&](const fs::path& target, const fs::path& at, const fs::path& deeper) {
        fs::create_directories(deeper);
        fs::create_directory_symlink(target, at);
    };
    struct Case {
        std::string name;
        std::string checked;  // written to first, so that it is known
        std::function<void()> replace;
    };
    const std::vector<Case> cases = {
        {"the folder moved away", "C:\\App\\sub",
         [&] {
             fs::rename(c("App/sub"), c("App/sub.old"));
             link(host / "sub", c("App/sub"), host / "sub/deeper");
         }},
        {"the folder deleted", "C:\\App\\sub",
         [&] {
             fs::remove_all(c("App/sub"));
             link(host / "sub", c("App/sub"), host / "sub/deeper");
         }},
        {"a folder above it moved away", "C:\\App\\sub",
         [&] {
             fs::rename(c("App"), c("App.old"));
             link(host / "App", c("App"), host / "App/sub/deeper");
         }},
        {"a folder the run made itself", "C:\\App\\made",
         [&] {
             fs::remove_all(c("App/made"));
             link(host / "made", c("App/made"), host / "made/deeper");
         }},
    };
    // Each case runs with the second Files on the same Machine and again on a newly opened
    // Machine.
    for (bool nextRun : {false, true}) {
        for (const auto& k : cases) {
            SCOPED_TRACE(k.name + (nextRun ? ", next run" : ", same run"));
            // The app folders and the host folder are reset, so each case starts with only
            // C:\App\sub.
            fs::remove_all(c("App"));
            fs::remove_all(c("App.old"));
            fs::remove_all(host);
            fs::create_directories(c("App/sub"));
            const Files first(machine, WriteScope::MachineDrives);
            // In the "made" case the run creates the folder itself before using it.
            if (k.checked.ends_with("made")) {
                ASSERT_TRUE(first.createFolder(k.checked).ok());
            }
            // Writing a file and a subfolder through the first Files makes the checked folder
            // known before it is replaced.
            ASSERT_TRUE(first.copy("C:\\source.txt", k.checked + "\\first.txt").ok());
            ASSERT_TRUE(first.createFolder(k.checked + "\\deeper").ok());
            k.replace();
            // Collects every path under host so the test can show that the refused calls created
            // nothing there.
            auto hostEntries = [&] {
                std::set<fs::path> all;
                for (auto& e : fs::recursive_directory_iterator(host)) all.insert(e.path());
                return all;
            };
            const auto before = hostEntries();
            const Files second(nextRun ? *Machine::open() : machine, WriteScope::MachineDrives);
            // All four writes, including ones into the deeper folder, must be refused once the
            // folder has been replaced by a link.
            EXPECT_EQ(second.copy("C:\\source.txt", k.checked + "\\new.txt").code(), err::AccessDenied);
            EXPECT_EQ(second.copy("C:\\source.txt", k.checked + "\\deeper\\new.txt").code(), err::AccessDenied);
            EXPECT_EQ(second.createFolder(k.checked + "\\folder").code(), err::AccessDenied);
            EXPECT_EQ(second.setTimes(k.checked, {{}, {}, FileTime{1}}).code(), err::AccessDenied);
            // The host tree must be exactly as it was before the refused calls.
            EXPECT_EQ(hostEntries(), before);
        }
    }
    // Removes the host folder that the last case left behind.
    fs::remove_all(host);
}
