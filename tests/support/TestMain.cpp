#include <gtest/gtest.h>

#include <cstdlib>

#include "support/TestEnvironment.h"

namespace {

// Under ctest each test runs in a process of its own; run as one process, each test still starts
// from a machine that no earlier test has written to (its settings, installs, registry).
class FreshMachinePerTest : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { testing_support::clearMachineFolder(); }
};

}  // namespace

int main(int argc, char** argv) {
    // Before anything reads the environment: the machine folder, ODBC files and Qt platform.
    testing_support::setUpProcessEnvironment();
    // atexit also covers --gtest_list_tests, which runs no environment tear-down.
    std::atexit(testing_support::tearDownProcessEnvironment);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshMachinePerTest);
    return RUN_ALL_TESTS();
}
