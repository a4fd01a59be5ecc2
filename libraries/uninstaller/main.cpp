// RUXUninst: started through a product's "UninstallString" with the path of its uninstall record;
// "/S" before the path runs it without a question or boxes. The silent run needs no window system
// and loads none; the boxes come from RUXUninstBoxes.so beside the program.
#include "libraries/uninstaller/MachineLock.h"
#include "libraries/uninstaller/UninstallRun.h"
#include "platform/Process.h"

#include <cstdio>
#include <dlfcn.h>

int main(int argc, char** argv) {
    const uninstaller::Arguments arguments = uninstaller::parseArguments(argc, argv);
    if (!arguments.silent) {
        const auto module = platform::ownExecutablePath().parent_path() / "RUXUninstBoxes.so";
        void* library = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
        using Run = int (*)(int, char**);
        auto run = library ? reinterpret_cast<Run>(::dlsym(library, "RUXUninstWithBoxes")) : nullptr;
        if (!run) {
            const char* why = ::dlerror();
            std::fprintf(stderr, "RUXUninst: cannot load %s: %s\n", module.c_str(), why ? why : "no entry");
            return 1;
        }
        return run(argc, argv);
    }
    auto machine = platform::Machine::open();
    if (!machine) {
        std::fprintf(stderr, "RUXUninst: %s\n", machine.error().text.c_str());
        return 1;
    }
    // Held to the end: nothing is done while Setup or another uninstall runs.
    std::string why;
    const auto lock = uninstaller::lockMachine(*machine, arguments.recordPath, why);
    if (!lock) {
        std::fprintf(stderr, "RUXUninst: %s\n", why.c_str());
        return 1;
    }
    return uninstaller::runSilently(*machine, arguments);
}
