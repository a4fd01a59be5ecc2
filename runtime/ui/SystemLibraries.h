#pragma once
// The entries of the system's own libraries that the programs call as external functions:
// KERNEL32.DLL (the Windows and system folders, the current folder, moving a file) and USER32.DLL
// (mouse capture, the help engine). Offered under their file names (see External.h).
namespace runtime {

// Offers KERNEL32.DLL and USER32.DLL (again, when a test replaced one of them).
void registerSystemLibraries();

}  // namespace runtime
