#pragma once
// The installer's string table: its numbered messages, in English.
#include <cstdint>
#include <string>
#include <string_view>

namespace setup {

namespace ids {
inline constexpr uint32_t EnterName = 16386;
inline constexpr uint32_t EnterProgramGroup = 16387;
inline constexpr uint32_t InstallAlsoRequired = 16388;
inline constexpr uint32_t SkipAlsoDependent = 16389;
inline constexpr uint32_t FailedCreateFolder = 16390;
inline constexpr uint32_t FailedCreateProgramGroup = 16391;
inline constexpr uint32_t InstallationNotCompleted = 16392;
inline constexpr uint32_t FailedOpenFile = 16393;
inline constexpr uint32_t ConfirmCancel = 16394;
inline constexpr uint32_t ReadyToInstall = 16395;
inline constexpr uint32_t DecompressError = 16396;
inline constexpr uint32_t ReadError = 16397;
inline constexpr uint32_t WriteError = 16398;
// Texts of our own, apart from the numbers above.
inline constexpr uint32_t SetupAlreadyRunning = 16420;
inline constexpr uint32_t ProgramGroupRefused = 16421;
inline constexpr uint32_t DestinationRefused = 16422;
inline constexpr uint32_t RegistryKeyRefused = 16425;
// The next start of Setup finishing a run that died.
inline constexpr uint32_t UnfinishedRunUndone = 16423;
inline constexpr uint32_t UnfinishedRunNotUndone = 16424;
// Files named like a run's journal that no run left: set aside, never obeyed.
inline constexpr uint32_t JournalsSetAside = 16430;
// This run's own rollback could not undo everything.
inline constexpr uint32_t RollBackIncomplete = 16431;
}  // namespace ids

// The text of a string-table id as stored ("%1", "%2" unfilled); empty for an unknown id.
std::string_view LoadStringText(uint32_t id);
// The text with %1 and %2 replaced (each marker once, left to right, arguments not rescanned).
std::string FormatStringText(uint32_t id, std::string_view arg1 = {}, std::string_view arg2 = {});

// Caption of boxes whose system error has no caption of its own.
inline constexpr std::string_view ErrorCaption = "An error has occurred.";
inline constexpr std::string_view MemoryProblemCaption = "Memory problem";

}  // namespace setup
