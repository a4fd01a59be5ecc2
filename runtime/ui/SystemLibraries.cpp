/*
 * Maps a few Windows API entries onto the runtime. Folders come from platform::Machine and file
 * moves go through platform::Files. The process's current folder is converted between Windows and
 * host paths. Mouse capture works by object handle, and WinHelpA commands become showHelp
 * requests. registerSystemLibraries hands these functions to registerExternalLibrary under
 * KERNEL32.DLL and USER32.DLL, with a lambda building each library's name-to-function table. The
 * folder and file entries open the machine anew on every call; if it cannot be opened they answer
 * 0 or false.
 */
#include "runtime/ui/SystemLibraries.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/Files.h"
#include "platform/Machine.h"
#include "runtime/services/External.h"
#include "runtime/services/Text.h"
#include "runtime/ui/Services.h"
#include "runtime/ui/VisualObject.h"

namespace runtime {
namespace {

// Writes a folder the way the Windows calls do: into the caller's string when it fits (the
// answer is its length), else the answer is the room it needs and the string stays.
uint32_t writeFolder(const std::string& folder, std::string& path, uint32_t room) {
    // The room must hold the terminator as well. For "C:\WINDOWS" (10 characters) and room 10, the
    // answer is 11 and path stays unchanged; with room 11 the folder is written and the answer is
    // 10. So a caller can tell a fit by an answer below room.
    if (folder.size() + 1 > room) return static_cast<uint32_t>(folder.size() + 1);
    path = folder;
    return static_cast<uint32_t>(folder.size());
}

uint16_t GetWindowsDirectoryA(std::string& path, uint16_t length) {
    auto machine = platform::Machine::open();
    // A machine that cannot be opened answers 0, the failure value of the Windows call.
    return machine ? static_cast<uint16_t>(writeFolder(machine->windowsFolder(), path, length)) : 0;
}

uint16_t GetSystemDirectoryA(std::string& path, uint16_t length) {
    auto machine = platform::Machine::open();
    return machine ? static_cast<uint16_t>(writeFolder(machine->systemFolder(), path, length)) : 0;
}

bool MoveFileA(std::string& oldfile, std::string& newfile) {
    auto machine = platform::Machine::open();
    return machine && platform::Files(*machine).move(oldfile, newfile).ok();
}

uint32_t GetCurrentDirectoryA(uint32_t bufSize, std::string& path) {
    auto machine = platform::Machine::open();
    std::error_code ec;
    std::filesystem::path current = std::filesystem::current_path(ec);
    // A failed current_path answers 0 just as a missing machine does; otherwise the host folder is
    // written in its Windows form.
    if (!machine || ec) return 0;
    return writeFolder(machine->windowsPath(current), path, bufSize);
}

bool SetCurrentDirectoryA(std::string& path) {
    auto machine = platform::Machine::open();
    if (!machine) return false;
    // An unmappable path, or a refused change of folder, answers false.
    auto host = machine->hostPath(trim(path));
    if (!host) return false;
    std::error_code ec;
    std::filesystem::current_path(*host, ec);
    return !ec;
}

uint32_t SetCapture(long handle) {
    VisualObject* previous = captured();
    if (VisualObject* object = findByHandle(handle)) setCapture(*object);
    // An unknown handle leaves the capture as it was, yet the answer is still the handle of the
    // object captured before, or 0 if none was.
    return previous ? static_cast<uint32_t>(previous->handle()) : 0;
}

void ReleaseCapture() { releaseCapture(); }

// The help engine's commands that the programs give: a topic by its number, the contents (the
// old index command as well) and the keyword search; quitting closes nothing here.
constexpr uint16_t HELP_CONTEXT = 0x0001;
constexpr uint16_t HELP_QUIT = 0x0002;
constexpr uint16_t HELP_INDEX = 0x0003;
constexpr uint16_t HELP_FINDER = 0x000B;
constexpr uint16_t HELP_KEY = 0x0101;
constexpr uint16_t HELP_PARTIALKEY = 0x0105;

bool WinHelpA(long /*handle*/, std::string& helpfile, uint16_t command, uint32_t data) {
    switch (command) {
    case HELP_CONTEXT:
        // data carries the topic number; only the viewer's answer 1 counts as success.
        return showHelp(helpfile, HelpCommand::Topic, static_cast<int>(data)) == 1;
    case HELP_INDEX:
    case HELP_FINDER:
        return showHelp(helpfile, HelpCommand::Contents) == 1;
    case HELP_KEY:
    case HELP_PARTIALKEY:
        // The search always opens with an empty keyword, which lists every topic, whatever data
        // held.
        return showHelp(helpfile, HelpCommand::Keyword, 0, "") == 1;
    case HELP_QUIT:
        return true;
    default:
        // Any other command answers false.
        return false;
    }
}

}  // namespace

void registerSystemLibraries() {
    registerExternalLibrary("KERNEL32.DLL", [] {
        return ExternalEntries{
            {"GetWindowsDirectoryA", &GetWindowsDirectoryA},
            {"GetSystemDirectoryA", &GetSystemDirectoryA},
            {"MoveFileA", &MoveFileA},
            {"GetCurrentDirectoryA", &GetCurrentDirectoryA},
            {"SetCurrentDirectoryA", &SetCurrentDirectoryA},
        };
    });
    registerExternalLibrary("USER32.DLL", [] {
        return ExternalEntries{
            {"SetCapture", &SetCapture},
            {"ReleaseCapture", &ReleaseCapture},
            {"WinHelpA", &WinHelpA},
        };
    });
}

}  // namespace runtime
