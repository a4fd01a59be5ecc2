#include "platform/RegularFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class RegularFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("rux-regular-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override {
        std::error_code ec;
        fs::permissions(root_ / "locked", fs::perms::owner_all, ec);
        fs::remove_all(root_, ec);
    }
    std::string file(const std::string& relative) {
        const fs::path p = root_ / relative;
        fs::create_directories(p.parent_path());
        std::ofstream(p) << "x";
        return p.string();
    }
    // The first fault among the paths, each listing threshold giving the same answer.
    std::optional<platform::RegularFiles::Fault> firstFault(const std::vector<std::string>& paths,
                                                            std::size_t listFrom, std::size_t helpers = 0) {
        platform::RegularFiles files(listFrom, helpers);
        for (const std::string& path : paths) files.add(path);
        return files.firstFault();
    }
    fs::path root_;
};

// Every kind of path gets the answer that stat gives, whether its folder is listed or not.
TEST_F(RegularFilesTest, EachPathIsAnsweredAsStatAnswersIt) {
    const std::string plain = file("a/plain.txt");
    const std::string other = file("a/Other.TXT");
    fs::create_directories(root_ / "a" / "sub");
    fs::create_symlink(plain, root_ / "a" / "link.txt");
    fs::create_symlink(root_ / "a" / "gone.txt", root_ / "a" / "dangling.txt");
    fs::create_symlink(root_ / "a" / "sub", root_ / "a" / "linked-folder");
    const std::string a = (root_ / "a").string();
    struct Case {
        const char* name;
        std::string path;
        int error;  // 0: a regular file
    };
    const std::vector<Case> cases = {
        {"a file", plain, 0},
        {"a link to a file", a + "/link.txt", 0},
        {"another file", other, 0},
        {"a missing name", a + "/missing.txt", ENOENT},
        {"a name in another letter case", a + "/plain.TXT", ENOENT},
        {"a folder", a + "/sub", -1},
        {"a link to a folder", a + "/linked-folder", -1},
        {"a dangling link", a + "/dangling.txt", ENOENT},
        {"a path ending in a slash", a + "/sub/", -1},
        {"a file below a file", plain + "/x", ENOTDIR},
        {"a missing folder", root_.string() + "/none/x.txt", ENOENT},
        {"the folder by dots", a + "/sub/../plain.txt", 0},
        // No file has such a name, though stat would be given only its part before the zero.
        {"a name holding a zero byte", plain + std::string(1, '\0') + "x", ENOENT},
    };
    for (std::size_t listFrom : {std::size_t{1}, std::size_t{1000}}) {
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(k.name) + ", listed from " + std::to_string(listFrom));
            // The case's path follows two good files of the same folder, so that the folder is
            // listed when listing starts from 1.
            const std::vector<std::string> paths = {plain, other, k.path};
            const auto fault = firstFault(paths, listFrom);
            if (k.error == 0) {
                EXPECT_FALSE(fault) << "fault " << fault->error;
            } else {
                ASSERT_TRUE(fault);
                EXPECT_EQ(fault->index, 2u);
                EXPECT_EQ(fault->error, k.error);
            }
        }
    }
}

// The first fault in path order is answered, across listed and unlisted folders alike.
TEST_F(RegularFilesTest, TheFirstFaultInPathOrderIsAnswered) {
    std::vector<std::string> paths;
    for (int i = 0; i < 3000; ++i) paths.push_back(file("big/f" + std::to_string(i) + ".bin"));
    paths.insert(paths.begin() + 100, file("small/one.txt"));
    paths[2500] = (root_ / "big" / "missing.bin").string();
    paths[2800] = (root_ / "small" / "missing.txt").string();
    auto fault = firstFault(paths, platform::RegularFiles::ListFrom);
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->index, 2500u);
    EXPECT_EQ(fault->error, ENOENT);

    paths[1200] = (root_ / "small" / "missing.txt").string();
    fault = firstFault(paths, platform::RegularFiles::ListFrom);
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->index, 1200u);

    paths[1200] = paths[1201];
    paths[2500] = paths[2501];
    paths[2800] = paths[2801];
    EXPECT_FALSE(firstFault(paths, platform::RegularFiles::ListFrom));
    EXPECT_FALSE(firstFault({}, 1));
}

// Paths that come back to their folders in runs long and short, many in one folder, and a path
// of no name: the answer is the first that stat refuses, however the paths were handed over,
// listed or looked at one by one, and with one helper as with many.
TEST_F(RegularFilesTest, TheAnswerIsStatsWhateverTheOrderOfFolders) {
    std::mt19937 random(7);
    std::vector<std::string> paths;
    std::vector<std::size_t> missing;  // where a missing file stands
    for (int run = 0; paths.size() < 4000; ++run) {
        const char* folder = run % 3 == 0 ? "big" : run % 3 == 1 ? "small" : "other";
        const std::size_t length = run % 5 == 0 ? 700 : 1 + random() % 12;
        for (std::size_t i = 0; i < length; ++i) {
            const std::string name = std::string(folder) + "/f" + std::to_string(paths.size()) + ".txt";
            if (random() % 50 == 0)
                missing.push_back(paths.size());
            else
                file(name);
            paths.push_back((root_ / name).string());
        }
    }
    paths.push_back(root_.string() + "/");  // a folder, looked at alone
    ASSERT_GE(missing.size(), 3u);
    auto expect = [&](std::size_t index, int error) {
        for (std::size_t listFrom : {std::size_t{1}, platform::RegularFiles::ListFrom, std::size_t{100000}}) {
            for (std::size_t helpers : {std::size_t{1}, std::size_t{0}}) {
                SCOPED_TRACE("listed from " + std::to_string(listFrom) + ", helpers " +
                             std::to_string(helpers));
                const auto fault = firstFault(paths, listFrom, helpers);
                ASSERT_TRUE(fault);
                EXPECT_EQ(fault->index, index);
                EXPECT_EQ(fault->error, error);
            }
        }
    };
    // The fault moves from the first missing file to later ones as those before it are made.
    for (std::size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE("missing file " + std::to_string(k));
        expect(missing[k], ENOENT);
        std::ofstream(paths[missing[k]]) << "x";
    }
    for (std::size_t m : missing) std::ofstream(paths[m]) << "x";
    expect(paths.size() - 1, -1);
}

// A folder that can be read but not searched names files that cannot be reached: its listing
// must not answer for them. The superuser searches every folder, so it looks as another user.
TEST_F(RegularFilesTest, AFolderThatCannotBeSearchedIsNotTakenFromItsListing) {
    const std::vector<std::string> paths = {file("locked/in.txt"), file("locked/other.txt")};
    const bool superuser = ::geteuid() == 0;
    constexpr uid_t Nobody = 65534;
    if (superuser) {
        for (const fs::path& p :
             {root_ / "locked", root_ / "locked" / "in.txt", root_ / "locked" / "other.txt"})
            ASSERT_EQ(::chown(p.c_str(), Nobody, Nobody), 0);
    }
    fs::permissions(root_ / "locked", fs::perms::owner_read);
    auto answer = [&] {
        const auto fault = firstFault(paths, 1);
        return !fault ? 1 : fault->index != 0 ? 2 : fault->error != EACCES ? 3 : 0;
    };
    if (!superuser) {
        EXPECT_EQ(answer(), 0);
        return;
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(::setgid(Nobody) == 0 && ::setuid(Nobody) == 0 ? answer() : 4);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: no fault, 2: another path, 3: another reason, 4: no other user";
}

}  // namespace
