// The table that finds two files a product would install under one name: names compared without
// regard to letter case within a component, and every file still found after the table grows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "libraries/build/InstalledNames.h"

namespace {

using pakomo::InstalledNames;

build::ProductFile file(uint32_t component, std::string name) {
    build::ProductFile f;
    f.componentId = component;
    f.name = std::move(name);
    return f;
}

struct Case {
    const char* what;
    std::vector<build::ProductFile> files;
    std::vector<size_t> answers;  // add's answer for each file in turn
};

TEST(InstalledNames, NamesClashOnlyWithinAComponentWhateverTheirLetterCase) {
    constexpr size_t None = InstalledNames::None;
    const Case cases[] = {
        {"no clash", {file(1, "a.exe"), file(1, "b.exe"), file(2, "c.exe")}, {None, None, None}},
        {"one name in two components", {file(1, "app.exe"), file(2, "app.exe")}, {None, None}},
        {"the same name twice", {file(1, "app.exe"), file(1, "app.exe")}, {None, 0}},
        {"differing only in letter case", {file(3, "Read Me.TXT"), file(3, "read me.txt")}, {None, 0}},
        {"the first of several is named",
         {file(1, "x.dll"), file(1, "y.dll"), file(1, "X.DLL"), file(1, "x.Dll")},
         {None, None, 0, 0}},
        {"a name and its prefix",
         {file(1, "lib.so"), file(1, "lib.so.1"), file(1, "lib")},
         {None, None, None}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InstalledNames names(c.files);
        for (size_t i = 0; i < c.files.size(); ++i) EXPECT_EQ(names.add(i), c.answers[i]) << "file " << i;
    }
}

TEST(InstalledNames, EveryFileIsStillFoundAfterTheTableGrows) {
    // No room set aside: the table grows from its smallest size several times with files in it.
    std::vector<build::ProductFile> files;
    for (int i = 0; i < 1000; ++i)
        files.push_back(file(static_cast<uint32_t>(i % 7), "file" + std::to_string(i)));
    for (int i = 999; i >= 0; --i)
        files.push_back(file(static_cast<uint32_t>(i % 7), "FILE" + std::to_string(i)));
    InstalledNames names(files);
    for (size_t i = 0; i < 1000; ++i) ASSERT_EQ(names.add(i), InstalledNames::None) << files[i].name;
    for (size_t i = 1000; i < files.size(); ++i) EXPECT_EQ(names.add(i), 1999 - i) << files[i].name;

    // Room set aside after some files were added keeps them too.
    InstalledNames reserved(files);
    for (size_t i = 0; i < 100; ++i) ASSERT_EQ(reserved.add(i), InstalledNames::None);
    reserved.reserve(files.size());
    EXPECT_EQ(reserved.add(1999), 0u);
    EXPECT_EQ(reserved.add(1900), 99u);
}

}  // namespace
