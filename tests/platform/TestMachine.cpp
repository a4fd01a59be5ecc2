/*
 * Tests of the Machine type on a real folder tree: opening a machine creates its Windows folders,
 * one registry hive file per root and a default environment; Windows paths map to host paths
 * through a drive table, matching names without regard to case and following later changes to the
 * folders, and map back again; the installer lock belongs to one holder and is freed when that
 * process dies; shell actions are appended to a journal. Several tests fork so that locks,
 * creation races and changes made by another process are checked across real processes. Most tests
 * open the default machine through openMachine.
 */
#include "platform/InstallerLock.h"
#include "platform/Machine.h"
#include "platform/Process.h"
#include "platform/Registry.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

#include "support/TempFolder.h"
#include "support/TestEnvironment.h"

namespace fs = std::filesystem;
using namespace platform;
using testing_support::readFile;
using testing_support::TempFolder;
using testing_support::writeFile;

namespace {

// Opens the default machine and records a test failure with the error text if that fails;
// EXPECT_TRUE is used because gtest's fatal ASSERT macros only work in functions returning void.
Machine openMachine() {
    auto m = Machine::open();
    // The error text is read only when opening failed.
    EXPECT_TRUE(m.ok()) << (m.ok() ? "" : m.error().text);
    return *m;
}

TEST(Machine, FirstUseCreatesTheWindowsFoldersHivesAndEnvironment) {
    Machine m = openMachine();
    EXPECT_EQ(m.root(), testing_support::machineFolder());
    // Each of these folders, relative to the machine root, must exist after the first open.
    for (const char* folder : {"drive_c/Windows", "drive_c/Windows/System32", "drive_c/Windows/Temp",
                               "drive_c/Program Files", "drive_c/Windows/Start Menu/Programs"})
        EXPECT_TRUE(fs::is_directory(m.root() / folder)) << folder;
    // The special-folder accessors give Windows paths; each must map through hostPath to a
    // directory that exists, so the accessors agree with the folders that were created.
    for (const auto& special : {m.windowsFolder(), m.systemFolder(), m.tempFolder(),
                                m.programFilesFolder(), m.programsFolder()}) {
        auto host = m.hostPath(special);
        ASSERT_TRUE(host.ok());
        EXPECT_TRUE(fs::is_directory(*host)) << special;
    }
    // Names are looked up without regard to case, so TMP and temp find the same value.
    EXPECT_EQ(m.environment("TMP"), "C:\\Windows\\Temp");
    EXPECT_EQ(m.environment("temp"), "C:\\Windows\\Temp");
    // A name that was never set gives nullopt rather than an empty string.
    EXPECT_EQ(m.environment("PATHEXT"), std::nullopt);

    Registry reg(m);
    auto dir = reg.queryValue(RegRoot::LocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion",
                              "ProgramFilesDir");
    ASSERT_TRUE(dir.ok()) << dir.error().text;
    EXPECT_EQ(dir->type, regtype::Sz);
    // Sz data keeps its terminating zero byte: the 16 characters of C:\Program Files plus one NUL
    // make the 17 bytes compared here.
    EXPECT_EQ(std::string(dir->data.begin(), dir->data.end()), std::string("C:\\Program Files\0", 17));
    // Both keys must already exist right after the first open.
    for (const char* key : {"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs",
                            "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall"})
        EXPECT_TRUE(reg.openKey(RegRoot::LocalMachine, key).ok()) << key;
    // Each hive is stored as its own .reg file in the registry folder under the machine root.
    for (const char* hive : {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE", "HKEY_USERS"})
        EXPECT_TRUE(fs::is_regular_file(m.root() / "registry" / (std::string(hive) + ".reg"))) << hive;
}

// One installer at a time: the lock is refused while another process holds it, which says what
// it is doing, and free again once that process is killed, with nothing left to clear (what it
// said goes with the next holder); its file is there from the start.
TEST(Machine, TheInstallerLockDiesWithItsHolder) {
    Machine m = openMachine();
    EXPECT_TRUE(fs::exists(m.root() / InstallerLockFile));
    // The pipe lets the child report whether it got the lock, and makes the parent wait until the
    // lock is held before it checks anything.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // Child: takes the lock, tells a two-line message, reports y or n, then blocks in pause until
    // the parent kills it, so a live process holds the lock.
    if (child == 0) {
        auto held = InstallerLock::tryAcquire(m);
        if (held) held->tell("Setup is installing Tool\n1.00");
        const char answer = held ? 'y' : 'n';
        (void)!::write(ready[1], &answer, 1);
        ::pause();
        ::_exit(0);
    }
    char answer = 0;
    ASSERT_EQ(::read(ready[0], &answer, 1), 1);
    EXPECT_EQ(answer, 'y');
    EXPECT_EQ(InstallerLock::tryAcquire(m).code(), err::SharingViolation);
    // The newline in what the holder told reads back as a space.
    EXPECT_EQ(InstallerLock::holderSays(m), "Setup is installing Tool 1.00");
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    {
        // Scoped so that the lock is let go when mine is destroyed at the closing brace.
        auto mine = InstallerLock::tryAcquire(m);
        ASSERT_TRUE(mine) << mine.error().text;
        // A new holder starts with an empty message, whatever the killed holder said.
        EXPECT_EQ(InstallerLock::holderSays(m), "");
        // Refused even within the holding process, so one process cannot take the lock twice.
        EXPECT_EQ(InstallerLock::tryAcquire(m).code(), err::SharingViolation) << "a second holder in this process";
        mine->tell("RUXUninst is removing Tool 1.00");
        EXPECT_EQ(InstallerLock::holderSays(m), "RUXUninst is removing Tool 1.00");
    }
    // Once let go, the lock file is empty.
    EXPECT_EQ(testing_support::readFile(m.root() / InstallerLockFile), "") << "let go, it says nothing";
    EXPECT_TRUE(InstallerLock::tryAcquire(m).ok()) << "let go with its holder";
}

// Without RUX_MACHINE the machine lives in rux-machine under XDG_DATA_HOME; the variable is
// restored right after open so the other tests keep using the test folder.
TEST(Machine, DefaultFolderIsUnderXdgDataHome) {
    std::string saved = std::getenv("RUX_MACHINE");
    ::unsetenv("RUX_MACHINE");
    auto m = Machine::open();
    ::setenv("RUX_MACHINE", saved.c_str(), 1);
    ASSERT_TRUE(m.ok());
    EXPECT_EQ(m->root(), fs::path(std::getenv("XDG_DATA_HOME")) / "rux-machine");
}

// A folder named by RUX_MACHINE_SEED is copied into a new machine with the owner's execute bit
// kept, and the standard folders are still created alongside it.
TEST(Machine, NewMachineCopiesTheSeedTree) {
    TempFolder seed("seed");
    writeFile(seed / "drive_c/Windows/RUXUninst", "#!/bin/sh\n");
    fs::permissions(seed / "drive_c/Windows/RUXUninst", fs::perms::owner_all);
    // Copied into a std::string, since the pointer getenv returns may be overwritten by a later
    // setenv.
    const char* saved = std::getenv("RUX_MACHINE_SEED");
    std::string before = saved ? saved : "";
    ::setenv("RUX_MACHINE_SEED", seed.path().c_str(), 1);
    TempFolder place("machine");
    auto m = Machine::openAt(place / "new");
    // The variable is restored or removed before the ASSERT below can end the test early.
    if (saved)
        ::setenv("RUX_MACHINE_SEED", before.c_str(), 1);
    else
        ::unsetenv("RUX_MACHINE_SEED");
    ASSERT_TRUE(m.ok()) << m.error().text;
    fs::path copied = place / "new/drive_c/Windows/RUXUninst";
    EXPECT_EQ(readFile(copied), "#!/bin/sh\n");
    EXPECT_TRUE((fs::status(copied).permissions() & fs::perms::owner_exec) != fs::perms::none);
    EXPECT_TRUE(fs::is_directory(place / "new/drive_c/Windows/System32"));
}

// Two children open the same machine folder, which does not exist yet, at the same time; both must
// succeed, and afterwards the machine holds their key and the default environment.
TEST(Machine, TwoProcessesCreatingOneMachineBothSucceed) {
    TempFolder place("machine");
    fs::path root = place / "shared";
    pid_t children[2];
    for (pid_t& child : children) {
        child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            auto m = Machine::openAt(root);
            // The child exits 0 only if opening and creating the key both worked; _exit skips the
            // exit handlers the child inherited from the test process.
            bool good = m.ok() && Registry(*m).createKey(RegRoot::CurrentUser, "Software\\Created").ok();
            ::_exit(good ? 0 : 1);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    auto m = Machine::openAt(root);
    ASSERT_TRUE(m.ok());
    // Lookup ignores case: software\created finds the key created as Software\Created.
    EXPECT_TRUE(*Registry(*m).keyExists(RegRoot::CurrentUser, "software\\created"));
    EXPECT_EQ(m->environment("TEMP"), "C:\\Windows\\Temp");
}

// Table of Windows paths and the host path each must map to, or the error it must be refused with.
TEST(Machine, PathsMapThroughTheDriveTable) {
    Machine m = openMachine();
    fs::create_directories(m.root() / "drive_c/Program Files/Acme Tools");
    writeFile(m.root() / "drive_c/Program Files/Acme Tools/ReadMe.TXT", "x");
    fs::path c = m.root() / "drive_c";
    struct Case {
        const char* windows;
        fs::path host;  // empty: refused with `code`
        uint32_t code = 0;
    } cases[] = {
        {"C:\\Program Files\\Acme Tools\\ReadMe.TXT", c / "Program Files/Acme Tools/ReadMe.TXT"},
        {"c:\\PROGRAM FILES\\acme tools\\readme.txt", c / "Program Files/Acme Tools/ReadMe.TXT"},
        {"C:/program files/ACME TOOLS/New Folder/Sub", c / "Program Files/Acme Tools/New Folder/Sub"},
        {"C:\\Program Files\\\\Acme Tools\\.\\", c / "Program Files/Acme Tools"},
        {"C:\\Program Files\\Acme Tools\\..\\..\\Windows", c / "Windows"},
        {"C:\\windows\\system32\\", c / "Windows/System32"},
        {"\\Windows\\Temp", c / "Windows/Temp"},
        {"C:", c},
        {"Z:\\etc\\hostname", "/etc/hostname"},
        {"z:/ETC/HOSTNAME", "/etc/hostname"},
        {"Z:\\PROC\\SELF\\STATUS", "/proc/self/status"},  // a file system without change notices
        {"/var/tmp/Some File", "/var/tmp/Some File"},
        {"C:\\..", {}, err::BadPathname},
        {"C:\\Windows\\..\\..\\etc", {}, err::BadPathname},
        {"Z:\\..\\etc", {}, err::BadPathname},
        {"C:\\Windows\\a:b", {}, err::InvalidName},
        {"C:\\Windows\\what?", {}, err::InvalidName},
        {"Q:\\nothing", {}, err::PathNotFound},
        {"\\\\server\\share", {}, err::BadPathname},
        {"", {}, err::PathNotFound},
    };
    // Existing names take their spelling on disk (PROGRAM FILES gives Program Files), while parts
    // not on disk, such as New Folder/Sub, keep the spelling asked for; doubled separators, . and
    // trailing separators drop out, .. steps back before lookup, and a .. that would climb above a
    // drive root is refused.
    for (const auto& k : cases) {
        auto host = m.hostPath(k.windows);
        if (k.host.empty()) {
            EXPECT_EQ(host.code(), k.code) << k.windows;
        } else {
            // ASSERT stops at the first case that should map but fails, with the error text.
            ASSERT_TRUE(host.ok()) << k.windows << ": " << host.error().text;
            EXPECT_EQ(*host, k.host) << k.windows;
        }
    }
}

TEST(Machine, NamesFoundWithoutCaseFollowEveryChangeToTheFolder) {
    Machine m = openMachine();
    fs::path dir = m.root() / "drive_c/Cases";
    fs::create_directories(dir);
    for (int i = 0; i < 50; ++i) writeFile(dir / ("file" + std::to_string(i) + ".txt"), "x");
    // found maps a name under C:\cases and returns the spelling hostPath chose for its last part.
    auto found = [&](const char* name) { return m.hostPath(std::string("C:\\cases\\") + name)->filename().string(); };
    // Runs change in a forked child and waits for it, so this process learns of the change only
    // through the file system.
    auto otherProcess = [](auto change) {
        pid_t pid = ::fork();
        if (pid == 0) {
            change();
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
    };

    EXPECT_EQ(found("FILE7.TXT"), "file7.txt");
    EXPECT_EQ(found("NEW.TXT"), "NEW.TXT");  // not there: keeps its own case
    writeFile(dir / "new.txt", "x");
    EXPECT_EQ(found("NEW.TXT"), "new.txt");
    // Of several spellings the first in byte order is used, whichever came first.
    writeFile(dir / "b.TXT", "x");
    EXPECT_EQ(found("B.txt"), "b.TXT");
    writeFile(dir / "B.txt", "x");
    // B.txt sorts before b.TXT because uppercase letters come first in byte order, so the newer
    // file is chosen here.
    EXPECT_EQ(found("b.txt"), "B.txt");
    fs::remove(dir / "B.txt");
    // With B.txt removed, the lookup goes back to b.TXT.
    EXPECT_EQ(found("b.txt"), "b.TXT");

    fs::rename(dir / "new.txt", dir / "Renamed.txt");
    // After the rename the old name is no longer found and keeps the case asked for.
    EXPECT_EQ(found("NEW.TXT"), "NEW.TXT");
    EXPECT_EQ(found("renamed.TXT"), "Renamed.txt");
    fs::remove(dir / "file7.txt");
    EXPECT_EQ(found("FILE7.TXT"), "FILE7.TXT");
    // A missing folder in the middle keeps its own spelling, and the parts below it are still
    // mapped.
    EXPECT_EQ(m.hostPath("C:\\cases\\FILE7.TXT\\Sub\\x")->parent_path().parent_path().filename(), "FILE7.TXT");

    // Changes made by another process are seen at once.
    otherProcess([&] { writeFile(dir / "Theirs.txt", "x"); });
    EXPECT_EQ(found("THEIRS.TXT"), "Theirs.txt");
    otherProcess([&] { fs::rename(dir / "Theirs.txt", dir / "Moved.txt"); });
    EXPECT_EQ(found("THEIRS.TXT"), "THEIRS.TXT");
    EXPECT_EQ(found("moved.txt"), "Moved.txt");

    // A folder put in the place of another is listed afresh; a renamed folder keeps its entries.
    fs::rename(dir, m.root() / "drive_c/Old Cases");
    fs::create_directories(dir);
    writeFile(dir / "Fresh.txt", "x");
    // Names from the folder that was moved away must not be served for the new folder at this
    // path.
    EXPECT_EQ(found("MOVED.TXT"), "MOVED.TXT");
    EXPECT_EQ(found("fresh.TXT"), "Fresh.txt");
    // The moved folder still finds Moved.txt under its new name.
    EXPECT_EQ(m.hostPath("C:\\OLD CASES\\MOVED.TXT")->filename(), "Moved.txt");
    fs::remove_all(dir);
    fs::create_directories(dir / "Sub");
    // Removing and recreating the folder once more drops Fresh.txt and finds the new Sub.
    EXPECT_EQ(found("FRESH.TXT"), "FRESH.TXT");
    EXPECT_EQ(found("sub"), "Sub");

    // Folders found by their exact names are not looked up again until they are moved or deleted;
    // then another spelling in their place is found, also below them.
    const fs::path c = m.root() / "drive_c";
    fs::create_directories(c / "Exact/Inner");
    EXPECT_EQ(m.hostPath("C:\\Exact\\Inner\\f")->parent_path(), c / "Exact/Inner");
    // Another process moves Exact away and puts EXACT/INNER in its place.
    otherProcess([&] {
        fs::rename(c / "Exact", c / "Gone");
        fs::create_directories(c / "EXACT/INNER");
    });
    EXPECT_EQ(m.hostPath("C:\\Exact\\Inner\\f")->parent_path(), c / "EXACT/INNER");
    fs::remove_all(c / "EXACT");
    fs::create_directories(c / "exact/inner");
    EXPECT_EQ(m.hostPath("C:\\Exact\\Inner\\f")->parent_path(), c / "exact/inner");
}

// windowsPath maps host paths back: paths under drive_c get C:, any other path gets Z: followed by
// the host path, and a drive root ends in a backslash.
TEST(Machine, WindowsPathIsTheInverseOfHostPath) {
    Machine m = openMachine();
    EXPECT_EQ(m.windowsPath(m.root() / "drive_c/Program Files/App/a.exe"), "C:\\Program Files\\App\\a.exe");
    EXPECT_EQ(m.windowsPath(m.root() / "drive_c"), "C:\\");
    EXPECT_EQ(m.windowsPath("/etc/hostname"), "Z:\\etc\\hostname");
    EXPECT_EQ(m.windowsPath("/"), "Z:\\");
    // Mapping to the host and back gives the same Windows path.
    for (const char* p : {"C:\\Windows\\Temp", "Z:\\etc\\hostname"})
        EXPECT_EQ(m.windowsPath(*m.hostPath(p)), p);
}

TEST(Machine, EnvironmentTableIsSetAndReplaced) {
    Machine m = openMachine();
    // Setting Tmp replaces the existing TMP, since names are matched without regard to case, while
    // TEMP keeps its own value.
    ASSERT_TRUE(m.setEnvironment("Tmp", "C:\\Other").ok());
    ASSERT_TRUE(m.setEnvironment("NEWVAR", "1").ok());
    EXPECT_EQ(m.environment("TMP"), "C:\\Other");
    EXPECT_EQ(m.environment("TEMP"), "C:\\Windows\\Temp");
    EXPECT_EQ(m.environment("newvar"), "1");
    // A value containing a newline is refused with InvalidParameter.
    EXPECT_EQ(m.setEnvironment("BAD", "two\nlines").code(), err::InvalidParameter);
}

TEST(Machine, ShellActionsBecomeJournalLines) {
    Machine m = openMachine();
    ASSERT_TRUE(shellOpen(m, "open", "C:\\Windows\\Start Menu\\Programs\\Acme", "", "").ok());
    ASSERT_TRUE(shellOpen(m, "", "notepad.exe", "C:\\Program Files\\Acme\\read\tme.txt", "C:\\").ok());
    ASSERT_TRUE(requestRestart(m).ok());
    // Each action is one tab-separated line: the word open, then verb, file, parameters and
    // folder, with empty fields kept; the tab inside read me.txt is written as a space so the
    // fields stay apart, and requestRestart adds the line restart.
    EXPECT_EQ(readFile(m.journalPath()),
              "open\topen\tC:\\Windows\\Start Menu\\Programs\\Acme\t\t\n"
              "open\t\tnotepad.exe\tC:\\Program Files\\Acme\\read me.txt\tC:\\\n"
              "restart\n");
}

}  // namespace
