// The file-group service on a product's rows: new ids, deleting files and groups under the
// caller's filter, saving the groups, adding files through the open-file dialog, and the search
// for files named more than once.
#include <gtest/gtest.h>

#include <algorithm>

#include "authoring/FilesFixture.h"
#include "authoring/project/u_ds_duplicate_files.h"
#include "authoring/windows/w_handle_duplicate_files.h"

using namespace pakomo;
using runtime::Buffer;
using runtime::Value;

namespace authoring_test {
namespace {

// Tests the file-group service nv_filegrp against the fixture's group and file row sets. The areas
// covered are id allocation, deleting files and groups, saving, adding files through the scripted
// open-file dialog, and the search for paths held more than once. Each test calls load() with
// group and file rows and gets back the service bound to the row sets `groups` and `files`.
// `fileDialogs` and `boxes` script the answers of the open-file dialog and the message boxes and
// record what was asked. whenOpen hooks the duplicate-files window so a test can inspect and close
// it, and core_test::settle runs pending work so that hook has run before the checks.
class FileGroups : public FilesFixture {};

TEST_F(FileGroups, NewIdsFollowTheHighestIdHeldEvenHiddenOrDeleted) {
    // The highest group id is 7 and the highest file id is 9, so new ids start above those.
    nv_filegrp& s = load(
        {groupRow(1, "A"), groupRow(2, "B"), groupRow(7, "C")},
        {fileRow(1, 1, "C:\\a"), fileRow(2, 2, "C:\\b"), fileRow(8, 2, "C:\\c"), fileRow(9, 7, "C:\\c")});
    // A deleted row keeps its id taken until the deletion is saved; so do rows the caller's
    // filter hides.
    ASSERT_TRUE(s.fnv_delete_file(9));
    // The filter hides files 2, 8 and 9, yet the next file id is still 9 + 1 = 10: hidden rows and
    // the deleted row 9 both count.
    files->fu_set_filter("filegrpid = 1");
    // The returned value is a row number of the filtered set, which getItem then reads.
    long row = s.fnv_insert_file(" C:\\New Path.TXT", 1);
    EXPECT_EQ(files->getItem(row, "id").toInt(), 10);
    EXPECT_EQ(files->getItem(row, "prodid").toInt(), 1);
    EXPECT_EQ(files->getItem(row, "filegrpid").toInt(), 1);
    EXPECT_EQ(files->getItemString(row, "path"), " C:\\New Path.TXT") << "the path is stored as given";
    EXPECT_EQ(files->getItem(row, "readme").toInt(), 0);
    // The row just inserted counts too, so the next id is 11.
    EXPECT_EQ(files->getItem(s.fnv_insert_file("C:\\d", 1), "id").toInt(), 11);
    files->fu_restore_filter();

    // The group counter is separate from the file counter: the highest group id 7 gives 8.
    long g = s.fnv_insert_filegrp("Docs");
    EXPECT_EQ(groups->getItem(g, "id").toInt(), 8);
    EXPECT_EQ(groups->getItemString(g, "name"), "Docs");
    EXPECT_EQ(groups->getItem(g, "prodid").toInt(), 1);
    // The second argument is stored in proggrpid.
    long g2 = s.fnv_insert_filegrp("Help", 3);
    EXPECT_EQ(groups->getItem(g2, "id").toInt(), 9);
    EXPECT_EQ(groups->getItem(g2, "proggrpid").toInt(), 3);
}

// With no rows at all, both counters begin at 1, and each insert raises its own counter.
TEST_F(FileGroups, TheFirstIdsOfAnEmptyProductAreOne) {
    nv_filegrp& s = load({}, {});
    EXPECT_EQ(groups->getItem(s.fnv_insert_filegrp("A"), "id").toInt(), 1);
    EXPECT_EQ(files->getItem(s.fnv_insert_file("C:\\x", 1), "id").toInt(), 1);
    EXPECT_EQ(files->getItem(s.fnv_insert_file("C:\\y", 1), "id").toInt(), 2);
}

// "C:\\" is 3 characters, so 3 + 252 = 255 is refused and 3 + 251 = 254 is accepted.
TEST_F(FileGroups, APathLongerThanTheColumnIsNotInserted) {
    nv_filegrp& s = load({groupRow(1, "A")}, {});
    // A refusal returns -1 and leaves no row behind, not even a deleted one.
    EXPECT_EQ(s.fnv_insert_file("C:\\" + std::string(252, 'x'), 1), -1);
    EXPECT_EQ(files->rowCount() + files->deletedCount(), 0);
    // The accepted path becomes row 1 of the empty set.
    EXPECT_EQ(s.fnv_insert_file("C:\\" + std::string(251, 'x'), 1), 1);
}

// fnv_find_file_row returns the row number of an id, or 0 when no row holds it.
TEST_F(FileGroups, FindingAndDeletingAFileThatIsNotLoaded) {
    nv_filegrp& s = load({groupRow(1, "A")}, {fileRow(4, 1, "C:\\a")});
    EXPECT_EQ(s.fnv_find_file_row(4), 1);
    EXPECT_EQ(s.fnv_find_file_row(5), 0);
    // An id without a row returns false and marks nothing as deleted.
    EXPECT_FALSE(s.fnv_delete_file(5));
    EXPECT_EQ(files->deletedCount(), 0);
    EXPECT_TRUE(s.fnv_delete_file(4));
    EXPECT_EQ(files->deletedCount(), 1);
}

TEST_F(FileGroups, DeletingAGroupDeletesItsFilesAndKeepsTheCallersFilter) {
    nv_filegrp& s = load(
        {groupRow(1, "A"), groupRow(2, "B"), groupRow(3, "Empty")},
        {fileRow(1, 1, "C:\\a"), fileRow(2, 2, "C:\\b"), fileRow(3, 1, "C:\\c"), fileRow(4, 1, "C:\\d")});
    // The filter shows only group 2, while the files of group 1 that the deletion must reach stay
    // hidden.
    files->fu_set_filter("filegrpid = 2");
    // Files 1, 3 and 4 belong to group 1 and are deleted along with it, even though the filter
    // hides them.
    ASSERT_TRUE(s.fnv_delete_filegrp(1));
    EXPECT_EQ(groups->deletedCount(), 1);
    EXPECT_EQ(files->deletedCount(), 3);
    EXPECT_EQ(files->fu_get_filter(), "filegrpid = 2");
    // After the call, the same filter string is in force and only file 2 shows.
    EXPECT_EQ(ids(*files), (std::vector<long>{2}));

    ASSERT_TRUE(s.fnv_delete_filegrp(3));
    EXPECT_EQ(groups->deletedCount(), 2);
    EXPECT_EQ(files->deletedCount(), 3) << "a group without files deletes only itself";

    // No group 5 exists: the call returns false and nothing more is deleted.
    EXPECT_FALSE(s.fnv_delete_filegrp(5));
    EXPECT_EQ(groups->deletedCount(), 2);
    files->fu_restore_filter();

    // Saved, the database holds what the row sets hold.
    EXPECT_EQ(files->update(), 1);
    // The files were saved by the caller through update(); fnv_update_filegrp saves the groups.
    EXPECT_EQ(s.fnv_update_filegrp(), 1);
    // The counts read the database only after the commit succeeds, which returns 0; one file (id
    // 2) and one group (B) remain.
    ASSERT_EQ(application().sqlca.commit(), 0);
    EXPECT_EQ(count("FILE"), 1);
    EXPECT_EQ(count("FILEGRP"), 1);
}

TEST_F(FileGroups, AGroupWhoseFileHasNoIdIsDeletedWithoutHanging) {
    nv_filegrp& s = load({groupRow(1, "A")}, {fileRow(1, 1, "C:\\a")});
    // The appended row has a group but a null id.
    long row = files->insertRow(0);
    files->setItem(row, "filegrpid", 1);
    ASSERT_TRUE(s.fnv_delete_filegrp(1));
    // Both rows of group 1 are gone, the one without an id included.
    EXPECT_EQ(files->rowCount(), 0);
}

TEST_F(FileGroups, SavingTheGroupsLeavesTheFilesUnsaved) {
    nv_filegrp& s = load({}, {});
    // The compiled mark is set first so that the save can be seen to clear it.
    settings().fnv_set_compiled(1);
    long g = s.fnv_insert_filegrp("A");
    s.fnv_insert_file("C:\\a", groups->getItem(g, "id").toInt());
    EXPECT_EQ(s.fnv_update_filegrp(), 1);
    // Saving the groups clears the compiled mark.
    EXPECT_EQ(settings().fnv_get_compiled(7), 0u) << "the product must be built again";
    ASSERT_EQ(application().sqlca.commit(), 0);
    EXPECT_EQ(count("FILEGRP"), 1);
    EXPECT_EQ(count("FILE"), 0);
    // The new file row is still pending in the row set, for the caller to save.
    EXPECT_EQ(files->modifiedCount(), 1);
}

TEST_F(FileGroups, UsingTheServiceBeforeItHasRowsIsARuntimeError) {
    // A service made directly rather than through load() has no row sets bound, so each call
    // throws.
    auto s = runtime::create<nv_filegrp>();
    EXPECT_ANY_THROW(s->fnv_find_file_row(1));
    EXPECT_ANY_THROW(s->fnv_insert_filegrp("A"));
    runtime::destroy(s);
}

// One add case: the folder the dialog answers with, the names chosen there, and the paths expected
// in id order.
struct AddCase {
    const char* name;
    std::string folder;
    std::vector<std::string> names;
    std::vector<std::string> paths;
};

// gtest prints a parameter through this, so the case's name stands in for its bytes.
void PrintTo(const AddCase& c, std::ostream* os) { *os << c.name; }

class AddingFiles : public FilesFixture, public ::testing::WithParamInterface<AddCase> {};

TEST_P(AddingFiles, TheChosenNamesJoinTheirFolderInOrderAndTheFolderIsKept) {
    nv_filegrp& s = load({groupRow(3, "A")}, {});
    const AddCase& c = GetParam();
    // The leading 1 is the dialog's answer for files chosen; 0 is a cancel.
    fileDialogs.answer({1, c.folder, c.names});
    // The second argument is the group id that the new files join.
    ASSERT_TRUE(s.fnv_add_file(0, 3));
    std::vector<runtime::FileOpenRequest> requests = fileDialogs.take();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].title, "Select files");
    EXPECT_EQ(requests[0].filter, "All files (*.*),*.*");
    // No folder has been saved yet, so the dialog starts at the root of C:.
    EXPECT_EQ(requests[0].folder, "C:\\") << "the first time: the machine's C:, not the program's working folder";
    EXPECT_TRUE(requests[0].multiple);
    // Ids follow the order of the names.
    std::vector<std::string> paths(static_cast<size_t>(files->rowCount()));
    for (long row = 1; row <= files->rowCount(); ++row) {
        EXPECT_EQ(files->getItem(row, "filegrpid").toInt(), 3);
        paths.at(static_cast<size_t>(files->getItem(row, "id").toInt() - 1)) =
            files->getItemString(row, "path");
    }
    EXPECT_EQ(paths, c.paths);
    // The answered folder is kept in the product's settings; "." is the fallback when none is
    // saved.
    EXPECT_EQ(settings().fnv_get_selectfiles_path("."), c.folder);
    // The next dialog of the product opens where the last one ended.
    fileDialogs.answer({0, "", {}});
    // A cancel adds nothing and returns false, but its request shows the folder that was kept.
    EXPECT_FALSE(s.fnv_add_file(0, 3));
    EXPECT_EQ(fileDialogs.take().at(0).folder, c.folder);
}

// Builds the names f1 to fn.
std::vector<std::string> names(int n) {
    std::vector<std::string> out;
    for (int i = 1; i <= n; ++i) out.push_back("f" + std::to_string(i));
    return out;
}

// Builds the paths expected for names(n) answered in folder "D:", for example "D:\\f1".
std::vector<std::string> paths(int n) {
    std::vector<std::string> out;
    for (int i = 1; i <= n; ++i) out.push_back("D:\\f" + std::to_string(i));
    return out;
}

// The folder and the name are joined with one backslash: "C:\\Src" + "b.txt" gives
// "C:\\Src\\b.txt", while the drive root "C:\\" + "a.txt" gives "C:\\a.txt" with no doubled
// backslash. exactly_32 shows that the limit itself is accepted.
INSTANTIATE_TEST_SUITE_P(
    Files, AddingFiles,
    ::testing::Values(AddCase{"folder", "C:\\Src", {"b.txt", "a.txt"}, {"C:\\Src\\b.txt", "C:\\Src\\a.txt"}},
                      AddCase{"drive_root", "C:\\", {"a.txt"}, {"C:\\a.txt"}},
                      AddCase{"exactly_32", "D:", names(32), paths(32)}),
    [](const auto& info) { return std::string(info.param.name); });

// More files than "Add..." takes at once: none is added and the user is told how many it takes,
// where keeping the first 32 would drop the others without a word.
TEST_F(FileGroups, MoreFilesThanAddTakesAreRefusedAndNoneIsAdded) {
    // A folder is saved first so the test can show that the refusal leaves it alone.
    nv_filegrp& s = load({groupRow(1, "A")}, {});
    settings().fnv_set_selectfiles_path("C:\\Before");
    fileDialogs.answer({1, "D:", names(40)});
    // Scripts the button of the message box that reports the limit.
    boxes.answer(1);
    EXPECT_FALSE(s.fnv_add_file(0, 1));
    EXPECT_EQ(files->rowCount(), 0);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_NE(boxes.shown()[0].text.find("At most 32 files can be added at once; 40 files are selected."),
              std::string::npos)
        << boxes.shown()[0].text;
    // The dialog itself was asked to allow at most 32 files.
    EXPECT_EQ(fileDialogs.take().at(0).maxFiles, 32);
    EXPECT_EQ(settings().fnv_get_selectfiles_path("."), "C:\\Before");
}

TEST_F(FileGroups, CancellingTheDialogAddsNothingAndKeepsTheFolder) {
    nv_filegrp& s = load({groupRow(1, "A")}, {});
    settings().fnv_set_selectfiles_path("C:\\Before");
    fileDialogs.answer({0, "", {}});
    EXPECT_FALSE(s.fnv_add_file(0, 1));
    EXPECT_EQ(files->rowCount(), 0);
    EXPECT_EQ(fileDialogs.take().at(0).folder, "C:\\Before");
    EXPECT_EQ(settings().fnv_get_selectfiles_path("."), "C:\\Before");
}

// "C:\\Src\\" is 7 characters, so 7 + 250 = 257 does not fit where 254 does. That file is left out
// and named in a box, while a.txt is added.
TEST_F(FileGroups, AChosenFileWhosePathDoesNotFitIsLeftOutAndNamed) {
    nv_filegrp& s = load({groupRow(1, "A")}, {});
    const std::string longName(250, 'n');
    fileDialogs.answer({1, "C:\\Src", {"a.txt", longName}});
    boxes.answer(1);
    // The call returns true because at least one file was added.
    EXPECT_TRUE(s.fnv_add_file(0, 1));
    EXPECT_EQ(fileDialogs.take().size(), 1u);
    ASSERT_EQ(files->rowCount(), 1);
    EXPECT_EQ(files->getItemString(1, "path"), "C:\\Src\\a.txt");
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_NE(boxes.shown()[0].text.find("C:\\Src\\" + longName), std::string::npos);
}

TEST_F(FileGroups, AddingAPathThatIsThereOpensTheDuplicateFilesDialog) {
    // Only one file is loaded, in group 1, so the later add in group 2 makes the only pair.
    nv_filegrp& s = load({groupRow(1, "A"), groupRow(2, "B")}, {fileRow(1, 1, "C:\\Src\\App.exe")});
    int opened = 0;
    whenOpen("w_handle_duplicate_files", [&](runtime::Window& w) {
        ++opened;
        auto& d = dynamic_cast<w_handle_duplicate_files&>(w);
        // Both copies are listed, the loaded row and the new one.
        EXPECT_EQ(d.lv_1->totalItems(), 2);
        // cb_2 closes the dialog with nothing removed.
        d.cb_2->click();
    });
    // "c:\\src\\app.exe" differs from the stored path only in letter case, and the group differs
    // too.
    fileDialogs.answer({1, "c:\\src", {"app.exe"}});
    EXPECT_TRUE(s.fnv_add_file(0, 2));
    // Runs pending work so the hooked dialog has opened and closed before it is counted.
    core_test::settle();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(files->rowCount(), 2) << "closed without removing anything";
    // New paths only: no window, no message.
    fileDialogs.answer({1, "C:\\Other", {"x.dll"}});
    EXPECT_TRUE(s.fnv_add_file(0, 2));
    EXPECT_EQ(files->rowCount(), 3);
    EXPECT_TRUE(boxes.shown().empty());
    // Two add calls make two dialog requests.
    EXPECT_EQ(fileDialogs.take().size(), 2u);
}

// Answers of many new names each, as a user adds a folder of files: the paths counted so far keep
// up with every answer, and a copy turns up however many came before it.
TEST_F(FileGroups, ACopyIsFoundAfterManyNewFilesInManyAnswers) {
    nv_filegrp& s = load({groupRow(1, "A")}, {fileRow(1, 1, "C:\\Src\\Keep.txt")});
    std::vector<long> listed;  // the copies each dialog listed
    auto closeNext = [&] {
        whenOpen("w_handle_duplicate_files", [&](runtime::Window& w) {
            auto& d = dynamic_cast<w_handle_duplicate_files&>(w);
            listed.push_back(d.lv_1->totalItems());
            d.cb_2->click();
        });
    };
    // With false, no message is shown, and the result tells whether any copy was found among the
    // loaded rows.
    EXPECT_FALSE(s.fnv_handle_duplicate_files(false)) << "counts the rows loaded";
    // 8 answers of 32 names give f0.txt to f255.txt, 256 paths that are all new and all at the
    // limit per answer.
    for (int answer = 0; answer < 8; ++answer) {
        std::vector<std::string> names;
        for (int i = 0; i < 32; ++i) names.push_back("f" + std::to_string(answer * 32 + i) + ".txt");
        fileDialogs.answer({1, "C:\\Src", names});
        ASSERT_TRUE(s.fnv_add_file(0, 1));
    }
    core_test::settle();
    EXPECT_EQ(files->rowCount(), 1 + 8 * 32);
    EXPECT_TRUE(listed.empty()) << "no two of the new paths are alike";
    closeNext();
    // "F7.TXT" matches f7.txt once letter case is ignored, while new.txt matches nothing, so 2
    // copies are listed.
    fileDialogs.answer({1, "c:\\src", {"F7.TXT", "new.txt"}});
    ASSERT_TRUE(s.fnv_add_file(0, 1));
    core_test::settle();
    EXPECT_EQ(listed, std::vector<long>{2});
    closeNext();
    // "C:\\SRC\\" + "keep.txt " joins without a doubled backslash, and trimming plus lower case
    // make it match Keep.txt. The dialog lists 4 because the f7 pair was left in place.
    fileDialogs.answer({1, "C:\\SRC\\", {"keep.txt "}});
    ASSERT_TRUE(s.fnv_add_file(0, 1));
    core_test::settle();
    EXPECT_EQ(listed, (std::vector<long>{2, 4})) << "the row loaded before the answers too";
    // 8 + 2 add calls made 10 dialog requests.
    EXPECT_EQ(fileDialogs.take().size(), 10u);
}

// One search case: the group rows, the file rows, and the expected listing in the order of the
// result rows.
struct DupCase {
    const char* name;
    std::vector<std::string> groups;
    std::vector<std::string> files;
    std::vector<std::string> listed;  // "id|file|filegrp"
};

void PrintTo(const DupCase& c, std::ostream* os) { *os << c.name; }

class DuplicateSearch : public FilesFixture, public ::testing::WithParamInterface<DupCase> {};

TEST_P(DuplicateSearch, ListsEveryCopyGroupedByPath) {
    nv_filegrp& s = load(GetParam().groups, GetParam().files);
    auto dups = runtime::create<u_ds_duplicate_files>();
    // The return value is the number of rows placed in dups.
    long n = s.fnv_get_duplicate_files(*dups);
    std::vector<std::string> listed;
    for (long r = 1; r <= dups->rowCount(); ++r)
        listed.push_back(dups->getItemString(r, "name_1") + "|" + dups->getItemString(r, "file") + "|" +
                         dups->getItemString(r, "filegrp"));
    // The returned count equals the number of rows listed.
    EXPECT_EQ(n, static_cast<long>(listed.size()));
    EXPECT_EQ(listed, GetParam().listed);
    runtime::destroy(dups);
}

// The search trims blanks and ignores case, but the listing keeps the letters as stored. Runs are
// ordered by path (b before z) and, within a run, by id. Slash direction and ".." are not folded,
// so one file spelled three ways makes no pair. A file whose group has no row still makes file 1 a
// copy but is not listed itself.
INSTANTIATE_TEST_SUITE_P(
    Files, DuplicateSearch,
    ::testing::Values(DupCase{"case_and_blanks_across_groups",
                              {groupRow(1, "A"), groupRow(2, "B")},
                              {fileRow(1, 1, "C:\\App\\Main.EXE"), fileRow(2, 2, "  c:\\app\\main.exe "),
                               fileRow(3, 1, "C:\\x")},
                              {"1|C:\\App\\Main.EXE|A", "2|c:\\app\\main.exe|B"}},
                      DupCase{"three_in_one_group",
                              {groupRow(1, "A")},
                              {fileRow(5, 1, "C:\\a"), fileRow(6, 1, "C:\\a"), fileRow(7, 1, "C:\\a")},
                              {"5|C:\\a|A", "6|C:\\a|A", "7|C:\\a|A"}},
                      DupCase{"two_runs_between_others",
                              {groupRow(1, "A")},
                              {fileRow(1, 1, "C:\\z"), fileRow(2, 1, "C:\\b"), fileRow(3, 1, "C:\\m"),
                               fileRow(4, 1, "C:\\b"), fileRow(5, 1, "C:\\z"), fileRow(6, 1, "C:\\a")},
                              {"2|C:\\b|A", "4|C:\\b|A", "1|C:\\z|A", "5|C:\\z|A"}},
                      DupCase{"one_file_two_spellings",
                              {groupRow(1, "A")},
                              {fileRow(1, 1, "C:\\dir\\a"), fileRow(2, 1, "C:/dir/a"),
                               fileRow(3, 1, "C:\\dir\\..\\dir\\a")},
                              {}},
                      DupCase{"group_not_loaded_is_left_out",
                              {groupRow(1, "A")},
                              {fileRow(1, 1, "C:\\a"), fileRow(2, 9, "C:\\a")},
                              {"1|C:\\a|A"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The ids of the rows that another row shares its path with, by comparing every pair: what the
// search must find, however the rows got there.
std::vector<long> duplicatedIds(runtime::DataStore& rows) {
    // A null path gets a key that is unique to its row, so nulls never match; any other path is
    // compared trimmed and in lower case.
    auto key = [&](long r) {
        return rows.getItem(r, "path").isNull()
                   ? std::string("\x01null") + std::to_string(r)
                   : runtime::lower(runtime::trim(rows.getItemString(r, "path")));
    };
    std::vector<long> out;
    // Every ordered pair of visible rows is compared, and the break adds each id once at most,
    // however many copies it has.
    for (long a = 1; a <= rows.rowCount(); ++a)
        for (long b = 1; b <= rows.rowCount(); ++b)
            if (a != b && key(a) == key(b)) {
                out.push_back(static_cast<long>(rows.getItem(a, "id").toInt()));
                break;
            }
    std::sort(out.begin(), out.end());
    return out;
}

TEST_F(FileGroups, TheSearchSeesEveryChangeSinceTheLastOne) {
    nv_filegrp& s = load({groupRow(1, "A"), groupRow(2, "B")},
                         {fileRow(1, 1, "C:\\a"), fileRow(2, 2, "C:\\b"), fileRow(3, 1, "C:\\c")});
    // Collects the ids the service lists, sorted for comparison with duplicatedIds.
    auto found = [&] {
        auto dups = runtime::create<u_ds_duplicate_files>();
        s.fnv_get_duplicate_files(*dups);
        std::vector<long> ids;
        for (long r = 1; r <= dups->rowCount(); ++r)
            ids.push_back(static_cast<long>(dups->getItem(r, "name_1").toInt()));
        runtime::destroy(dups);
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    int dialogs = 0;
    // Hooks the next duplicate-files window so it closes at once and is counted.
    auto closeDialogs = [&] {
        whenOpen("w_handle_duplicate_files", [&](runtime::Window& w) {
            ++dialogs;
            dynamic_cast<w_handle_duplicate_files&>(w).cb_2->click();
        });
    };
    struct Step {
        const char* what;
        std::function<void()> act;
        std::vector<long> expected;
    };
    // Files 1 to 3 start distinct. The steps add x and y (ids 4, 5), then "c:\\B " (id 6), which
    // matches file 2 ("C:\\b") once trimmed and in lower case.
    const std::vector<Step> steps = {
        {"none", [] {}, {}},
        {"new paths through the dialog",
         [&] {
             fileDialogs.answer({1, "C:\\New", {"x", "y"}});
             s.fnv_add_file(0, 1);
         },
         {}},
        {"one already there, in other letters, through the dialog",
         [&] {
             closeDialogs();
             fileDialogs.answer({1, "c:", {"B "}});
             s.fnv_add_file(0, 1);
             core_test::settle();
         },
         {2, 6}},
        {"the copy deleted", [&] { s.fnv_delete_file(6); }, {}},
        {"two alike in one answer",
         [&] {
             closeDialogs();
             fileDialogs.answer({1, "C:\\Twice", {"t", "T"}});
             s.fnv_add_file(0, 2);
             core_test::settle();
         },
         {6, 7}},  // the copy never was saved, so its id is free again
        {"one of them renamed",
         [&] { files->setItem(s.fnv_find_file_row(7), "path", Value("C:\\c")); },
         {3, 7}},
        {"one of the pair hidden", [&] { files->fu_set_filter("id <> 3"); }, {}},
        {"shown again", [&] { files->fu_restore_filter(); }, {3, 7}},
    };
    // Each step checks the service against the pairwise reference on the same rows, so a stale
    // search state would show up as a mismatch.
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(duplicatedIds(*files), step.expected) << step.what;
        EXPECT_EQ(found(), step.expected) << step.what;
    }
    // Only the two steps that brought in a copy through the dialog opened the window.
    EXPECT_EQ(dialogs, 2);
    // Three add calls made three dialog requests.
    EXPECT_EQ(fileDialogs.take().size(), 3u);
}

TEST_F(FileGroups, NullPathsAreNeverDuplicates) {
    nv_filegrp& s = load({groupRow(1, "A")}, {});
    // Two rows are appended that have a group but a null path.
    for (int i = 0; i < 2; ++i) files->setItem(files->insertRow(0), "filegrpid", 1);
    auto dups = runtime::create<u_ds_duplicate_files>();
    EXPECT_EQ(s.fnv_get_duplicate_files(*dups), 0);
    runtime::destroy(dups);
}

// The argument tells whether the search was asked for from the menu.
TEST_F(FileGroups, NoDuplicatesSaysSoOnlyWhenAskedFromTheMenu) {
    nv_filegrp& s = load({groupRow(1, "A")}, {fileRow(1, 1, "C:\\a"), fileRow(2, 1, "C:\\b")});
    // Asked without the menu, no copies means no message at all.
    EXPECT_FALSE(s.fnv_handle_duplicate_files(false));
    EXPECT_TRUE(boxes.shown().empty());
    boxes.answer(1);
    // Asked from the menu, it still returns false when there are no copies, but reports that in
    // one information box with an OK button.
    EXPECT_FALSE(s.fnv_handle_duplicate_files(true));
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].title, "Hello 1.00.00");
    EXPECT_EQ(boxes.shown()[0].text, "No duplicate files.");
    EXPECT_EQ(boxes.shown()[0].icon, runtime::MessageIcon::Information);
    EXPECT_EQ(boxes.shown()[0].buttons, runtime::MessageButtons::Ok);
}

}  // namespace
}  // namespace authoring_test
