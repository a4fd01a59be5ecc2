// RUXUninstBoxes.so: the uninstaller's run with its question and closing boxes, loaded by
// RUXUninst when it is not told to be silent.
#include "installer/setup/WindowBoxes.h"
#include "libraries/uninstaller/MachineLock.h"
#include "libraries/uninstaller/UninstallBoxes.h"

#include <QApplication>
#include <cstdio>

extern "C" __attribute__((visibility("default"))) int RUXUninstWithBoxes(int argc, char** argv) {
    const uninstaller::Arguments arguments = uninstaller::parseArguments(argc, argv);
    QApplication application(argc, argv);
    setup::TellWindowManagerTheBoxes(application);
    auto machine = platform::Machine::open();
    if (!machine) {
        std::fprintf(stderr, "RUXUninst: %s\n", machine.error().text.c_str());
        return 1;
    }
    // Held to the end: nothing is done while Setup or another uninstall runs.
    std::string why;
    const auto lock = uninstaller::lockMachine(*machine, arguments.recordPath, why);
    if (!lock) {
        uninstaller::reportNotStarted(why);
        return 1;
    }
    return uninstaller::runUninstaller(*machine, arguments);
}
