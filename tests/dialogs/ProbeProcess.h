#pragma once
// A probe program of the dialogs' process tests, run as its own process on an X server of its own
// under a window manager and worked by real input; it writes what the program heard as lines of
// its result file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "setup/ProcessDriver.h"
#include "support/TempFolder.h"
#include "support/TestEnvironment.h"

namespace dialogs_test {

class ProbeProcess : public ::testing::Test {
protected:
    // `program`: the probe's executable in the build's tests folder; `hint`: its work folder's name;
    // `arguments`: given to the probe after its result file's name.
    ProbeProcess(std::string program, std::string_view hint, std::vector<std::string> arguments = {})
        : program_(std::move(program)), arguments_(std::move(arguments)), folder(hint) {}

    void SetUp() override {
        namespace fs = std::filesystem;
        ASSERT_TRUE(fs::exists("/usr/bin/Xvfb") && fs::exists("/usr/bin/openbox") && fs::exists("/usr/bin/xdotool"))
            << "scripts/install-deps.sh installs them";
        ASSERT_TRUE(x.managed) << "Xvfb or openbox did not start";
        ui.display = x.display;
        const fs::path program = fs::path(std::getenv("RUX_BUILD_DIR")) / "tests" / program_;
        std::vector<std::string> command{program.string(), result.string()};
        command.insert(command.end(), arguments_.begin(), arguments_.end());
        probe = std::make_unique<setup_test::Child>(
            command,
            std::vector<std::string>{"DISPLAY=" + x.display, "QT_QPA_PLATFORM=xcb",
                                     "RUX_MACHINE=" + testing_support::machineFolder().string()});
    }

    // Every line the probe has written so far.
    std::vector<std::string> lines() {
        std::ifstream in(result);
        std::vector<std::string> all;
        for (std::string line; std::getline(in, line);) all.push_back(line);
        return all;
    }

private:
    std::string program_;
    std::vector<std::string> arguments_;

protected:
    testing_support::TempFolder folder;
    std::filesystem::path result = folder / "result.txt";
    setup_test::XServer x;
    setup_test::Driver ui;
    std::unique_ptr<setup_test::Child> probe;
};

}  // namespace dialogs_test
