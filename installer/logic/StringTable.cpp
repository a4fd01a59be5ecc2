/*
 * Keeps the installer's English messages in a fixed table keyed by string-table id and fills in
 * their markers. LoadStringText finds a text by a linear search. FormatStringText builds its
 * output from that text in one pass, left to right.
 */
#include "installer/logic/StringTable.h"

#include <array>
#include <utility>

namespace setup {

namespace {
// The 21 must match the entries. With fewer initializers, the remaining slots would be id 0 with
// empty texts. Each id listed here differs from the others, so the first match found is the only
// one.
constexpr std::array<std::pair<uint32_t, std::string_view>, 21> kStrings{{
    {ids::EnterName, "You have to enter your name."},
    {ids::EnterProgramGroup, "You have to enter a programgroup."},
    {ids::InstallAlsoRequired, "If you install %1, %2 will be installed as well.\nContinue ?"},
    {ids::SkipAlsoDependent, "If you do not install %1, %2 will not be install as well.\nContinue ?"},
    {ids::FailedCreateFolder, "Failed to create folder %1."},
    {ids::FailedCreateProgramGroup, "Failed to create programgroup %1."},
    {ids::InstallationNotCompleted, "The installation has not been completed."},
    {ids::FailedOpenFile, "Failed to open file %1."},
    {ids::ConfirmCancel, "Are you sure you want to cancel the installation ?"},
    {ids::ReadyToInstall, "Setup is now ready to begin the installation.\nContinue ?"},
    {ids::DecompressError, "An error has occurred while decompressing\n%1."},
    {ids::ReadError, "An error has occurred while reading\n%1."},
    {ids::WriteError, "An error has occurred while writing\n%1."},
    {ids::SetupAlreadyRunning, "Another Setup or an uninstall is running on this computer.%1\nPlease wait until it has "
                               "ended, then start this Setup again."},
    {ids::ProgramGroupRefused, "The programgroup \"%1\" cannot be created:\n%2.\nPlease choose another name."},
    {ids::DestinationRefused, "Setup cannot install into the folder \"%1\":\n%2.\nPlease choose another folder."},
    {ids::RegistryKeyRefused, "Setup cannot write to the registry key \"%1\":\n%2."},
    {ids::UnfinishedRunUndone,
     "Setup did not finish installing %1 when it last ran.\nThe changes it had made have been undone."},
    {ids::UnfinishedRunNotUndone,
     "Setup did not finish installing %1 when it last ran, and not every change it had made could be undone:\n%2"},
    {ids::JournalsSetAside,
     "These files are named like the journal of a run of Setup, but no run of Setup on this computer left them. "
     "They have not been obeyed, and have been set aside in %1:\n%2"},
    {ids::RollBackIncomplete, "Setup could not undo every change it had made:\n%1"},
}};
}  // namespace

std::string_view LoadStringText(uint32_t id) {
    for (const auto& [key, text] : kStrings)
        if (key == id) return text;
    // An unknown id yields an empty view, and FormatStringText then returns an empty string
    // whatever its arguments.
    return {};
}

std::string FormatStringText(uint32_t id, std::string_view arg1, std::string_view arg2) {
    std::string_view text = LoadStringText(id);
    std::string out;
    // Enough room when each marker appears once; a text using a marker twice only makes the string
    // grow.
    out.reserve(text.size() + arg1.size() + arg2.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only "%1" and "%2" are markers; a "%" before any other character, or at the very end, is
        // copied as it stands. Every occurrence of a marker is replaced.
        if (text[i] == '%' && i + 1 < text.size() && (text[i + 1] == '1' || text[i + 1] == '2')) {
            out += text[i + 1] == '1' ? arg1 : arg2;
            // Skipping the digit and appending the argument whole means the argument is never
            // rescanned: "A%1B" with arg1 "%2" gives "A%2B".
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace setup
