#include "installer/logic/CInstallEngine.h"

#include "installer/logic/CSetupApp.h"
#include "installer/logic/StringTable.h"
#include "platform/WindowsNames.h"

#include <algorithm>
#include <cmath>

namespace setup {

namespace {
constexpr std::size_t kChunk = 64000;

std::string lowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c + 32);
    return out;
}
}  // namespace

CInstallEngine::CInstallEngine(CSetupApp& app) : app_(app) {}

CInstallEngine::~CInstallEngine() {
    CloseArchive();
    RemoveTempFiles();
}

std::size_t CInstallEngine::FindComponentIndex(uint32_t componentId) const {
    const auto& components = app_.info().components;
    for (std::size_t i = 0; i < components.size(); ++i)
        if (components[i].id == componentId) return i;
    return 0;
}

unsigned CInstallEngine::ProgressPercent(uint64_t done, uint64_t total) {
    if (total == 0) return 0;
    double percent = static_cast<double>(done) * 100.0 / static_cast<double>(total) + 0.5;
    return std::min(100u, static_cast<unsigned>(percent));
}

unsigned CInstallEngine::ProgressBarWidth(unsigned width, unsigned percent) {
    return static_cast<unsigned>(width * std::min(percent, 100u) * 0.01 + 0.5);
}

void CInstallEngine::AdvanceProgress(uint64_t bytes) {
    bytesDone_ += bytes;
    app_.ui().ProgressAdvanced(bytesDone_, totalBytes_);
}

void CInstallEngine::ReportDamaged(const std::string& what) {
    app_.ShowSystemError(platform::err::InvalidData, what);
}

bool CInstallEngine::MakeTempFiles() {
    const auto& machine = app_.machine();
    std::string folder;
    for (const char* name : {"TMP", "TEMP"}) {
        if (auto v = machine.environment(name); v && !v->empty()) {
            folder = *v;
            break;
        }
    }
    // Last, the root of the system's drive.
    if (folder.empty()) folder = app_.LookupVariable("WINDOWSDRIVE") + ":\\";
    for (std::string* path : {&storedTempPath_, &outputTempPath_}) {
        // Noted in the run's journal before it is made: no moment of the run leaves one behind.
        auto made = app_.MakeRunTempFile(folder);
        if (!made) {
            // A folder Setup may not write (a link out of the machine, another drive) says why.
            std::string named = folder;
            if (auto changeable = app_.machine().changeablePath(folder); !changeable)
                named += " (" + platform::reasonFor(changeable.error(), folder) + ")";
            app_.ui().MessageBox(ids::FailedOpenFile, MsgButtons::Ok, MsgIcon::Stop, named);
            return false;
        }
        *path = *made;
    }
    // Resolved once: every file passes through both, and they are the run's own.
    auto storedHost = app_.machine().hostPath(storedTempPath_);
    auto outputHost = app_.machine().hostPath(outputTempPath_);
    if (!storedHost || !outputHost) {
        app_.ui().MessageBox(ids::FailedOpenFile, MsgButtons::Ok, MsgIcon::Stop, folder);
        return false;
    }
    storedTempHost_ = *storedHost;
    outputTempHost_ = *outputHost;
    return true;
}

void CInstallEngine::RemoveTempFiles() {
    for (std::string* path : {&storedTempPath_, &outputTempPath_}) {
        // Temporary files of our own: one left behind harms nothing that was installed.
        if (!path->empty()) (void)app_.files().remove(*path);
        path->clear();
    }
    storedTempHost_.clear();
    outputTempHost_.clear();
}

void CInstallEngine::CloseArchive() {
    if (archiveOpen_) archive_.close();
    archive_.clear();
    archiveOpen_ = false;
}

int CInstallEngine::OpenArchive() {
    if (app_.CheckDisc() == 2) return 2;
    CloseArchive();
    archivePath_ = app_.sourceFolder + "Setup" + std::to_string(app_.currentDisc) + ".RUX";
    std::filesystem::path host;
    while (true) {
        if (auto opened = app_.files().openForRead(archivePath_)) {
            host = *opened;
            archive_.open(host, std::ios::binary);
            if (archive_.is_open()) break;
            archive_.clear();
        }
        if (app_.ui().MessageBox(ids::FailedOpenFile, MsgButtons::RetryCancel, MsgIcon::Exclamation, archivePath_) !=
            answer::Retry)
            return 2;
    }
    std::error_code ec;
    archiveSize_ = std::filesystem::file_size(host, ec);
    if (ec) archiveSize_ = 0;
    archivePosition_ = 0;
    archiveOpen_ = true;
    return 1;
}

// The output file exists before each decompression, also after the last one was moved away.
void CInstallEngine::EnsureTempFile(const std::filesystem::path& host) {
    std::ofstream(host, std::ios::binary | std::ios::app);  // made when missing, never emptied
}

void CInstallEngine::IndexFolder(const std::string& folder) {
    folderNames_.clear();
    folderIndexed_ = false;
    auto host = app_.machine().changeablePath(folder);
    if (!host) return;
    folderHost_ = *host;
    folderPath_ = folder;
    std::error_code ec;
    if (std::filesystem::exists(folderHost_, ec)) {
        for (std::filesystem::directory_iterator it(folderHost_, ec), end; !ec && it != end; it.increment(ec))
            folderNames_.insert(lowerAscii(it->path().filename().string()));
        if (ec) return;
    }
    folderIndexed_ = true;
}

// What CopyInstalledFile does for a destination known to be new, by a rename of the output file.
bool CInstallEngine::MoveNewFile(const std::filesystem::path& outputHost, const std::string& destination,
                                 const std::filesystem::path& destinationHost) {
    if (app_.testMode) return true;
    // Checked when indexed, and known since: a link put in its place meanwhile is still refused.
    if (!app_.CheckChangeable(folderPath_)) return false;
    if (!app_.NoteChange(pathChange(change::NewFile, destination))) return false;
    app_.AddLogEntry(entrytype::File, destination, "");
    std::error_code ec;
    std::filesystem::rename(outputHost, destinationHost, ec);
    if (!ec) return true;
    return app_.CopyInstalledFile(outputTempPath_, destination, 0);  // another file system, or worse
}

int CInstallEngine::PositionAtComponent(std::size_t componentIndex) {
    const auto& component = app_.info().components[componentIndex];
    if (component.firstDisc == 0 || (app_.knownDiscCount && component.firstDisc > app_.knownDiscCount)) {
        ReportDamaged(app_.sourceFolder + "Setup" + std::to_string(component.firstDisc) + ".RUX");
        return result::Error;
    }
    app_.currentDisc = component.firstDisc;
    if (OpenArchive() == 2) return result::Cancelled;
    if (component.offset > archiveSize_) {
        ReportDamaged(archivePath_);
        return result::Error;
    }
    archive_.seekg(static_cast<std::streamoff>(component.offset));
    if (!archive_) {
        app_.ui().MessageBox(ids::ReadError, MsgButtons::Ok, MsgIcon::Stop, archivePath_);
        return result::Error;
    }
    archivePosition_ = component.offset;
    return result::Complete;
}

int CInstallEngine::ExtractStoredBytes(uint32_t storedSize) {
    auto& ui = app_.ui();
    // The last file's bytes are written over and cut to this file's size afterwards: emptying
    // the file first, or making a new one, costs some file systems dearly on every file.
    const std::filesystem::path& host = storedTempHost_;
    std::fstream out;
    if (!host.empty()) {
        out.open(host, std::ios::binary | std::ios::in | std::ios::out);
        if (!out.is_open()) out.open(host, std::ios::binary | std::ios::out | std::ios::trunc);
    }
    if (host.empty() || !out.is_open()) {
        ui.MessageBox(ids::FailedOpenFile, MsgButtons::Ok, MsgIcon::Stop, storedTempPath_);
        return result::Error;
    }
    uint64_t done = 0;
    while (done < storedSize) {
        uint64_t n = std::min<uint64_t>({kChunk, storedSize - done, archiveSize_ - archivePosition_});
        if (n > 0) {
            archive_.read(buffer_.data(), static_cast<std::streamsize>(n));
            // A short read is a read error: the archive is shorter than it was when opened.
            if (static_cast<uint64_t>(archive_.gcount()) != n) {
                ui.MessageBox(ids::ReadError, MsgButtons::Ok, MsgIcon::Stop, archivePath_);
                return result::Error;
            }
            out.write(buffer_.data(), static_cast<std::streamsize>(n));
            if (!out) {
                ui.MessageBox(ids::WriteError, MsgButtons::Ok, MsgIcon::Stop, storedTempPath_);
                return result::Error;
            }
        }
        done += n;
        AdvanceProgress(n);
        archivePosition_ += n;
        if (archivePosition_ == archiveSize_ && done < storedSize) {
            // Stored bytes that run past the last disc name a disc that does not exist.
            if ((app_.knownDiscCount && app_.currentDisc >= app_.knownDiscCount) || app_.currentDisc == 0xFFFF) {
                ReportDamaged(archivePath_);
                return result::Error;
            }
            ++app_.currentDisc;
            if (OpenArchive() == 2) return result::Cancelled;
        }
    }
    out.close();
    std::error_code ec;
    if (out.fail() || (std::filesystem::resize_file(host, storedSize, ec), ec)) {
        ui.MessageBox(ids::WriteError, MsgButtons::Ok, MsgIcon::Stop, storedTempPath_);
        return result::Error;
    }
    return result::Complete;
}

int CInstallEngine::InstallFile(std::size_t fileIndex, const std::string& folder) {
    const FileRecord& file = app_.info().files[fileIndex];
    std::string name = file.name;
    std::replace(name.begin(), name.end(), '/', '\\');
    const std::string destination = folder + (folder.ends_with('\\') ? "" : "\\") + name;
    if (!app_.CheckPathFits(destination)) return result::Error;
    app_.ui().ProgressFile(destination, file.installedSize);

    if (int r = ExtractStoredBytes(file.storedSize); r != result::Complete) return r;

    const std::filesystem::path& storedHost = storedTempHost_;
    const std::filesystem::path& outputHost = outputTempHost_;
    EnsureTempFile(outputHost);
    int decompressed = -1;
    if (app_.decompressBounded)
        decompressed = app_.decompressBounded(storedHost.c_str(), outputHost.c_str(), file.installedSize);
    else if (app_.decompress)
        decompressed = app_.decompress(storedHost.c_str(), outputHost.c_str());
    // No stored bytes may make more than their record promises.
    std::error_code ec;
    if (decompressed == 0 && std::filesystem::file_size(outputHost, ec) > file.installedSize) decompressed = -1;
    if (decompressed != 0 || ec) {
        app_.ui().MessageBox(ids::DecompressError, MsgButtons::Ok, MsgIcon::Stop, destination);
        return result::Error;
    }

    // A plain name that the folder did not hold is new: the replace test would say yes. The file is
    // then moved to the host name itself, which is the name the machine finds again for the
    // rollback and the uninstall only for a name Windows can hold.
    const bool plain = name.find('\\') == std::string::npos && platform::windowsNameProblem(name).empty();
    const std::string key = lowerAscii(name);
    const bool knownNew = folderIndexed_ && plain && !folderNames_.contains(key);
    if (knownNew || app_.ShouldReplaceFile(outputTempPath_, destination, fileIndex)) {
        // The replace test of a later installation reads the time the record gives. A time that
        // cannot be set is reported; the file itself is installed all the same.
        platform::FileTime t{file.time};
        if (auto stamped = app_.files().setTimes(outputTempPath_, {t, t, t}); !stamped)
            app_.ShowWriteError(stamped.code(), destination);
        bool copied = knownNew ? MoveNewFile(outputHost, destination, folderHost_ / name)
                               : app_.CopyInstalledFile(outputTempPath_, destination, file.componentId);
        if (!copied) return result::Error;
        if (plain) folderNames_.insert(key);
    } else {
        // Kept as it is, and used, with the folders its name makes: a record that lists them
        // too keeps them for this one.
        if (name.find('\\') != std::string::npos) {
            std::string subfolder = destination.substr(0, destination.rfind('\\'));
            if (subfolder != keptFolder_ && !app_.CreateFolderPath(subfolder)) return result::Error;
            keptFolder_ = std::move(subfolder);
        }
        app_.NoteExisting(entrytype::File, destination);
    }
    // Copied or kept, the readme is in its place and can be shown.
    if (file.readme) app_.readmePath = destination;
    // Without a program group the product has no place for links, and none is made. A link that
    // cannot be made has been reported; the product is complete without it.
    if (file.shortcut && !app_.programGroupFolder.empty())
        (void)app_.CreateShortcut(folder, destination, app_.ExpandVariables(file.shortcutText));
    if (file.shared) sharedFiles_.push_back(destination);  // counted with the component's registry entries
    return result::Complete;
}

int CInstallEngine::RunInstallation() {
    auto& info = app_.info();
    auto& selection = app_.componentSelection;
    auto isSelected = [&](std::size_t index) { return index < selection.size() && selection[index].selected != 0; };
    result_ = result::Complete;
    cancel_ = false;
    if (!app_.decompress && !app_.decompressBounded) {
        const DecompressorEntries library = LoadDecompressorBesideProgram();
        app_.decompress = library.decompress;
        app_.decompressBounded = library.bounded;
    }
    buffer_.assign(kChunk + 1, 0);

    totalBytes_ = 0;
    for (const auto& file : info.files)
        if (isSelected(FindComponentIndex(file.componentId))) totalBytes_ += file.storedSize;
    bytesDone_ = 0;
    app_.ui().ProgressAdvanced(0, totalBytes_);

    if (!MakeTempFiles()) result_ = result::Error;
    for (std::size_t ci = 0; ci < info.components.size() && result_ == result::Complete; ++ci) {
        if (!isSelected(ci)) continue;
        const auto& component = info.components[ci];
        result_ = PositionAtComponent(ci);
        if (result_ != result::Complete) break;
        // The folder as Windows names it: its files are made and logged below that name.
        const std::string expanded = app_.ExpandVariables(component.destination);
        const auto resolved = app_.CheckChangeable(expanded) ? app_.ResolveFolder(expanded) : std::nullopt;
        if (!resolved || !app_.CreateFolderPath(*resolved)) {
            result_ = result::Error;
            break;
        }
        const std::string& folder = *resolved;
        IndexFolder(folder);
        sharedFiles_.clear();
        for (std::size_t fi = 0; fi < info.files.size(); ++fi) {
            if (app_.ui().PumpCancelMessages()) cancel_ = true;
            if (cancel_ && result_ == result::Complete) result_ = result::Cancelled;
            if (result_ != result::Complete) break;
            if (info.files[fi].componentId != component.id) continue;
            result_ = InstallFile(fi, folder);
        }
        if (result_ == result::Complete && !app_.WriteComponentRegistry(component.id, sharedFiles_))
            result_ = result::Error;
    }
    CloseArchive();
    RemoveTempFiles();
    buffer_.clear();
    buffer_.shrink_to_fit();
    return result_;
}

}  // namespace setup
