// The system-call wrapper: the Windows folders written into the caller's string, a file's
// information for the file lists, and the open dialog that leaves the current folder alone.
#include "framework/FrameworkFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include "libraries/support/support.h"
#include "platform/Machine.h"
#include "runtime/services/External.h"
#include "runtime/ui/Services.h"
#include "standard/nv_winapi.h"
#include "support/TempFolder.h"

using namespace pakomo;

namespace {

// Wraps the process-wide nv_winapi instance, so the tests call the same wrapper the application
// uses.
class SystemCalls : public framework_test::FrameworkFixture {
protected:
    nv_winapi& api() { return nv_winapi::instance(); }
};

// The buffer size is passed with the string. "C:\Windows" has 10 characters, so the call returns
// 10 and writes the path when 256 bytes are given. With only 4 bytes it returns 11, the length
// plus a terminator, and leaves the string as it was.
TEST_F(SystemCalls, WindowsFoldersFillTheStringOnlyWhenThereIsRoom) {
    std::string path(256, ' ');
    EXPECT_EQ(api().getwindowsdirectorya(path, 256), 10);
    EXPECT_EQ(path, "C:\\Windows");
    path.assign(256, ' ');
    EXPECT_EQ(api().getsystemdirectorya(path, 256), 19);
    EXPECT_EQ(path, "C:\\Windows\\System32");
    std::string small(4, ' ');
    EXPECT_EQ(api().getwindowsdirectorya(small, 4), 11);
    EXPECT_EQ(small, "    ");
}

// tm_year counts from 1900, so 101 is 2001. The sort form is year, month, day, hour, minute,
// second with no separators, and the display form puts the day first.
TEST_F(SystemCalls, FileInformationOfPresentAndMissingFiles) {
    auto machine = platform::Machine::open();
    ASSERT_TRUE(machine);
    std::filesystem::path host = *machine->hostPath("C:\\Windows\\Temp\\setup.ini");
    testing_support::writeFile(host, std::string(1234, 'x'));
    std::tm when{};
    when.tm_year = 101;
    when.tm_mon = 2;
    when.tm_mday = 5;
    when.tm_hour = 7;
    when.tm_min = 8;
    when.tm_sec = 9;
    when.tm_isdst = -1;
    std::filesystem::last_write_time(
        host, std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(std::mktime(&when))));

    std::string file = "C:\\Windows\\Temp\\setup.ini";
    str_fileinfo info = api().fnv_get_fileinfo(file);
    EXPECT_EQ(info.s_sort_writetime, "20010305070809");
    EXPECT_EQ(info.s_writetime, "05-03-2001 07:08:09");
    EXPECT_EQ(info.l_size, 1234u);

    // A missing file gives the "<Unknown>" display text, a size of 0 and an empty sort key.
    std::string missing = "C:\\Windows\\Temp\\nothing.ini";
    info = api().fnv_get_fileinfo(missing);
    EXPECT_EQ(info.s_writetime, "<Unknown>");
    EXPECT_EQ(info.l_size, 0u);
    EXPECT_EQ(info.s_sort_writetime, "");
}

// A dialog that wanders off to another folder before it answers, as a real one may.
class WanderingDialog : public runtime::FileDialogProvider {
public:
    // Installs itself as the file dialog provider at construction and remembers the one it
    // replaced. The destructor puts that one back, so each instance covers exactly its own scope.
    WanderingDialog(std::filesystem::path elsewhere, runtime::FileOpenAnswer answer)
        : elsewhere_(std::move(elsewhere)), answer_(std::move(answer)) {
        previous_ = runtime::setFileDialogProvider(this);
    }
    ~WanderingDialog() override { runtime::setFileDialogProvider(previous_); }
    // Records the request, moves the process's current folder elsewhere and returns the canned
    // answer. The caller must undo the move itself.
    runtime::FileOpenAnswer open(const runtime::FileOpenRequest& request) override {
        asked = request;
        std::filesystem::current_path(elsewhere_);
        return answer_;
    }
    runtime::FileOpenRequest asked;

private:
    std::filesystem::path elsewhere_;
    runtime::FileOpenAnswer answer_;
    runtime::FileDialogProvider* previous_;
};

// Covers the results 1, 0 and -1. Each round starts in the same folder, and the dialog always
// moves elsewhere. On success the path becomes the folder joined with the file name; otherwise the
// path is left unchanged.
TEST_F(SystemCalls, OpenDialogRestoresTheCurrentFolderWhateverTheUserDid) {
    testing_support::TempFolder start("start"), elsewhere("elsewhere");
    for (int result : {1, 0, -1}) {
        std::filesystem::current_path(start.path());
        runtime::FileOpenAnswer answer{result, result == 1 ? "C:\\Data" : "", {}};
        if (result == 1) answer.files = {"readme.txt"};
        WanderingDialog dialog(elsewhere.path(), answer);
        std::string pathname = "C:\\Start", filename;
        EXPECT_EQ(api().fnv_getfileopenname("Select a file", pathname, filename, "txt", "Text files,*.txt"), result);
        EXPECT_EQ(std::filesystem::current_path(), start.path()) << result;
        EXPECT_EQ(dialog.asked.folder, "C:\\Start");
        EXPECT_EQ(dialog.asked.title, "Select a file");
        if (result == 1) {
            EXPECT_EQ(pathname, "C:\\Data\\readme.txt");
            EXPECT_EQ(filename, "readme.txt");
        } else {
            EXPECT_EQ(pathname, "C:\\Start");
        }
    }
}

// The support library is bound by name on the first call: a library or entry that is not there,
// or an entry that takes other arguments, ends in the fatal-error box instead of a call.
struct MissingCase {
    const char* name;
    // Each offer either removes the support library or registers one with fewer or differently
    // typed entries.
    std::function<void()> offer;  // what DODAVU32VA.DLL is for the call
    const char* error;
};

void PrintTo(const MissingCase& c, std::ostream* os) { *os << c.name; }

// Its signature differs from GetFileInformationByName's, so binding the entry under that name must
// fail.
bool wrongArguments(std::string&) { return true; }

class SupportLibraryBinding : public SystemCalls, public ::testing::WithParamInterface<MissingCase> {
protected:
    // Re-registers the real support library before the fixture's own teardown, so later tests bind
    // against the full set of entries.
    void TearDown() override {
        register_support_library();
        SystemCalls::TearDown();
    }
};

// splitlong runs first. It binds when the library exists, so 0x01020304 leaves 4 in b0. Without
// the library even that call fails, and b0 stays 0. fnv_get_fileinfo then ends the handler, and
// reached stays false.
TEST_P(SupportLibraryBinding, EndsInTheFatalErrorBox) {
    GetParam().offer();
    // A fresh wrapper: its entries are bound on their first call, after the library changed.
    application().gnv_win32api = runtime::create<nv_winapi>();
    std::string file = "C:\\Windows\\Temp\\none.txt";
    int16_t b0 = 0, b1 = 0, b2 = 0, b3 = 0;
    bool reached = false;
    runtime::Ref<runtime::Object> caller = runtime::create<runtime::Object>("w_caller");
    caller->on("ue_call", [&](runtime::Args) {
        api().splitlong(0x01020304, b0, b1, b2, b3);  // an entry that is there still works
        api().fnv_get_fileinfo(file);
        reached = true;
        return runtime::Value();
    });
    // Answers the fatal-error box that the failed binding shows.
    boxes.answer(1);
    caller->trigger("ue_call");
    EXPECT_FALSE(reached) << "the call went on without its entry";
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].title, "Fatal error");
    EXPECT_NE(boxes.shown()[0].text.find(GetParam().error), std::string::npos) << boxes.shown()[0].text;
    EXPECT_TRUE(application().halted()) << "the program ends after the box";
    const bool libraryThere = std::string(GetParam().name) != "NoLibrary";
    EXPECT_EQ(b0, libraryThere ? 4 : 0);
}

// NoLibrary removes the library, NoEntry registers only SplitLong, and OtherArguments registers
// GetFileInformationByName with the wrong signature.
INSTANTIATE_TEST_SUITE_P(
    Framework, SupportLibraryBinding,
    ::testing::Values(
        MissingCase{"NoLibrary", [] { runtime::unregisterExternalLibrary(support_library); },
                    "Error opening DLL library DODAVU32VA.DLL"},
        MissingCase{"NoEntry",
                    [] {
                        runtime::registerExternalLibrary(support_library, [] {
                            return runtime::ExternalEntries{{"SplitLong", &SplitLong}};
                        });
                    },
                    "Error calling external function GetFileInformationByName"},
        MissingCase{"OtherArguments",
                    [] {
                        runtime::registerExternalLibrary(support_library, [] {
                            return runtime::ExternalEntries{{"SplitLong", &SplitLong},
                                                            {"GetFileInformationByName", &wrongArguments}};
                        });
                    },
                    "Error calling external function GetFileInformationByName"}),
    [](const ::testing::TestParamInfo<MissingCase>& info) { return std::string(info.param.name); });

}  // namespace
