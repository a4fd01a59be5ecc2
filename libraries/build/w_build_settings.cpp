/*
 * Builds the modal window that asks for one product's disc folder, disc size and compression
 * level, and checks what was typed before it closes with OK. fw_set must be called before the
 * window opens: it keeps the caller's Choice, stores the least disc size and selects the list
 * items that match the stored settings. The size list and fw_show_custom keep the kilobytes field
 * in step, and Browse fills the folder field. fw_validate runs on OK and writes the Choice only
 * when every check passes. The static helpers fw_is_whole_path, fw_describe and fw_folder_problem
 * are also used by the build itself, both before and after the window.
 */
#include "libraries/build/w_build_settings.h"

#include <QLabel>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <filesystem>
#include <iterator>
#include <unistd.h>
#include <utility>
#include <vector>

#include "authoring/core/pakomo.h"
#include "platform/Machine.h"
#include "platform/Result.h"
#include "runtime/services/MessageBox.h"
#include "standard/paste_notice.h"
#include "runtime/services/Text.h"
#include "runtime/ui/Services.h"

namespace pakomo {

using runtime::Args;
using runtime::Value;

namespace {

constexpr const char* BoxTitle = "Build";
// Labels start at x 40 and fields at x 640, and each row sits 120 units below the one before it.
constexpr int kLabelX = 40, kFieldX = 640, kRow = 120;

}  // namespace

// The sizes a medium holds once formatted.
const w_build_settings::Medium w_build_settings::media[] = {
    {"One disc of any size", 0},         {"1.44 MB diskette", 1423},   {"650 MB CD", 666000},
    {"700 MB CD", 720000},               {"4.7 GB DVD", 4590208},      {"A size of my own", -1},
};

w_build_settings::w_build_settings() : w_a("w_build_settings", runtime::WindowKind::Response) {
    resize(2200, 700);
    runtime::setBackgroundColor(*this, 12632256);
    setTitle("Build settings");
    setTitleBarBoxes(true, false, false);
    setResizable(false);

    // A label sits 8 units lower than its field and ends 20 units before the field column.
    auto label = [this](runtime::Ref<u_st_a>& st, const char* name, int y, const char* text) {
        st = addControl<u_st_a>(name);
        st->move(kLabelX, y + 8);
        st->resize(kFieldX - kLabelX - 20, 72);
        st->setText(text);
    };
    int y = 40;
    label(st_folder, "st_folder", y, "Disc &folder:");
    sle_folder = addControl<u_sle_a>("sle_folder");
    sle_folder->move(kFieldX, y);
    sle_folder->resize(1080, 88);
    sle_folder->setLimit(254);
    sle_folder->set_autohscroll(true);
    sle_folder->setTabOrder(10);
    cb_browse = addControl<u_cb_a>("cb_browse");
    cb_browse->move(kFieldX + 1100, y);
    cb_browse->resize(400, 88);
    cb_browse->setText("B&rowse...");
    cb_browse->setTabOrder(20);

    label(st_size, "st_size", y += kRow, "Disc &size:");
    ddlb_size = addControl<u_ddlb_a>("ddlb_size");
    ddlb_size->move(kFieldX, y);
    ddlb_size->resize(1080, 88);
    ddlb_size->setTabOrder(30);
    // Items follow the order of media, so item n (counted from 1) is media[n-1]; fw_set,
    // fw_show_custom and fw_validate all rely on this.
    for (const Medium& m : media) ddlb_size->addItem(m.text);

    label(st_custom, "st_custom", y += kRow, "&Kilobytes a disc:");
    sle_custom = addControl<u_sle_a>("sle_custom");
    sle_custom->move(kFieldX, y);
    sle_custom->resize(500, 88);
    sle_custom->setLimit(10);
    sle_custom->setTabOrder(40);

    label(st_level, "st_level", y += kRow, "Compression &level:");
    ddlb_level = addControl<u_ddlb_a>("ddlb_level");
    ddlb_level->move(kFieldX, y);
    ddlb_level->resize(1080, 88);
    ddlb_level->setTabOrder(50);
    // Levels are listed in rising order, so the item for a level is level - lowest_level + 1:
    // level 3 is item 3.
    for (uint32_t level = lowest_level; level <= highest_level; ++level)
        ddlb_level->addItem(std::to_string(level) + (level == lowest_level            ? " (fastest)"
                                                     : level == default_compression_level ? " (usual)"
                                                     : level == highest_level             ? " (smallest discs)"
                                                                                          : ""));

    cb_ok = addControl<u_cb_ok>("cb_ok");
    // The rows end at y 400, so the buttons go to 540 and the window becomes 740 high.
    cb_ok->move(1260, y += kRow + 20);
    cb_ok->setText("&Build");
    cb_ok->setDefault(true);
    cb_ok->setTabOrder(60);
    cb_cancel = addControl<u_cb_cancel>("cb_cancel");
    cb_cancel->move(1720, y);
    cb_cancel->setCancel(true);
    cb_cancel->setTabOrder(70);
    resize(2200, y + 200);
    // A label's access key takes the focus to its field, and shows underlined rather than as "&";
    // a label whose field is disabled has its key disabled with it (fw_show_custom).
    for (auto [st, field] : {std::pair<u_st_a*, runtime::Control*>{st_folder.get(), sle_folder.get()},
                             {st_size.get(), ddlb_size.get()},
                             {st_custom.get(), sle_custom.get()},
                             {st_level.get(), ddlb_level.get()}}) {
        if (auto* text = qobject_cast<QLabel*>(st->widget())) text->setBuddy(field->widget());
        // Every label starts enabled; fw_show_custom later disables the kilobytes label together
        // with its field.
        st->setEnabled(true);
    }

    // A cut paste is told in the boxes of this window's own title.
    for (u_sle_a* field : {sle_folder.get(), sle_custom.get()}) fu_tell_cut_pastes(*field, {}, BoxTitle);

    // A new size choice enables or disables the kilobytes field and refills it.
    ddlb_size->on("selectionchanged", [this](Args) {
        fw_show_custom();
        return Value();
    });
    cb_browse->on("clicked", [this](Args) {
        fw_browse();
        return Value();
    });
    // On opening, the window is centred and its help topic is set, and the folder field gets the
    // focus with its text selected.
    extend("open", [this](Args) {
        fw_center();
        fw_set_helptopic(help_topic);
        sle_folder->setFocus();
        sle_folder->selectText(1, static_cast<int>(sle_folder->text().size()));
        return Value();
    });
}

// "C:" and "C:\Builds" pass; "C:Builds", "\Builds" and "CC:\x" do not.
bool w_build_settings::fw_is_whole_path(const std::string& as_folder) {
    return as_folder.size() >= 2 && as_folder[1] == ':' && std::isalpha(static_cast<unsigned char>(as_folder[0])) &&
           (as_folder.size() == 2 || as_folder[2] == '\\');
}

// Sizetype 1 with 720000 gives "discs of a 700 MB CD", and with 12345 gives "discs of 12345
// kilobytes". Any sizetype other than 0 or 1 is shown as its number.
std::string w_build_settings::fw_describe(uint32_t al_sizetype, uint32_t al_size, uint32_t al_level) {
    std::string size = "one disc of any size";
    if (al_sizetype == 1) {
        size = "discs of " + std::to_string(al_size) + " kilobytes";
        for (const Medium& m : media)
            if (m.kilobytes == al_size) size = std::string("discs of a ") + m.text;
    } else if (al_sizetype != 0) {
        size = "disc size type " + std::to_string(al_sizetype);
    }
    return "Disc size: " + size + ". Compression level: " + std::to_string(al_level) + ".";
}

void w_build_settings::fw_set(const std::string& as_product, const std::string& as_folder, uint32_t al_sizetype,
                              uint32_t al_size, uint32_t al_level, uint64_t al_least_kilobytes, Choice& into) {
    i_choice = &into;
    setTitle("Build settings of " + as_product);
    il_least_kilobytes = al_least_kilobytes;
    sle_folder->setText(as_folder);
    // Item 1 is "One disc of any size"; it stays selected for sizetype 0 and for any value other
    // than 1.
    int chosen = 1;
    if (al_sizetype == 1) {
        // Size 1423 selects item 2, the diskette; size 5000 matches no medium and selects the last
        // item with "5000" typed in.
        chosen = static_cast<int>(std::size(media));  // a size of its own, unless a medium's
        for (size_t i = 0; i < std::size(media); ++i)
            if (media[i].kilobytes == static_cast<long long>(al_size)) chosen = static_cast<int>(i) + 1;
        sle_custom->setText(std::to_string(al_size));
    }
    ddlb_size->selectItem(chosen);
    // An out-of-range stored level such as 25 falls back to 3, which is item 3.
    const uint32_t level = al_level >= lowest_level && al_level <= highest_level ? al_level : default_compression_level;
    ddlb_level->selectItem(static_cast<int>(level - lowest_level + 1));
    // Brings the kilobytes field in line with the size item just selected.
    fw_show_custom();
}

void w_build_settings::fw_show_custom() {
    const int i = ddlb_size->selectedIndex();
    // The field is editable only for the "own size" item, the one with -1 kilobytes; with nothing
    // selected it stays disabled.
    const bool own = i >= 1 && media[i - 1].kilobytes < 0;
    sle_custom->setEnabled(own);
    st_custom->setEnabled(own);
    // A fixed medium shows its size, for example 666000 for the 650 MB CD; the item for one disc
    // of any size empties the field.
    if (!own && i >= 1) sle_custom->setText(media[i - 1].kilobytes > 0 ? std::to_string(media[i - 1].kilobytes) : "");
}

void w_build_settings::fw_browse() {
    runtime::FileOpenRequest request;
    request.title = "Choose the folder for the discs";
    request.folderOnly = true;
    request.folder = "C:\\";
    const std::string typed = runtime::trim(sle_folder->text());
    if (fw_is_whole_path(typed)) request.folder = typed;
    const runtime::FileOpenAnswer chosen = runtime::getFileOpenName(request);
    if (chosen.result != 1 || chosen.folder.empty()) return;
    std::string folder = chosen.folder;
    // A host path from the dialog is turned into the machine's drive form when the machine can be
    // opened; otherwise it is used as given.
    if (folder.front() == '/')
        if (auto machine = platform::Machine::open()) folder = machine->windowsPath(folder);
    sle_folder->setText(folder);
}

// Returns false so that fw_validate can hand back its result directly.
bool w_build_settings::refuse(const std::string& text, runtime::Control& field) {
    runtime::messageBox(BoxTitle, text, runtime::MessageIcon::Exclamation);
    field.setFocus();
    return false;
}

std::string w_build_settings::fw_folder_problem(const platform::Machine& machine, const std::string& as_folder) {
    namespace fs = std::filesystem;
    auto host = machine.hostPath(as_folder);
    if (!host) return host.error().text;
    // The deepest folder that is there already: what it lets be made below it is the answer.
    std::error_code ec;
    // For host /x/a/b where only /x exists, the loop collects /x/a/b and then /x/a, and stops at
    // /x; has_relative_path stops it at the root.
    fs::path existing = *host;
    std::vector<fs::path> missing;
    while (existing.has_relative_path() && fs::symlink_status(existing, ec).type() == fs::file_type::not_found) {
        missing.push_back(existing);
        existing = existing.parent_path();
    }
    if (!fs::is_directory(existing, ec)) return machine.windowsPath(existing) + " is a file, not a folder.";
    // Made to be tried, and taken away again: the build makes them once it writes.
    std::vector<fs::path> made;
    // On every return, including success, the folders made here are removed, deepest first.
    struct Unmake {
        std::vector<fs::path>& folders;
        ~Unmake() {
            std::error_code ignored;
            for (auto f = folders.rbegin(); f != folders.rend(); ++f) fs::remove(*f, ignored);
        }
    } unmake{made};
    // Maps ENOENT to EACCES, since the parent folder is known to exist at this point.
    auto reason = [](int error) {
        // Where the folder above is there, "not found" only means that nothing may be made in it.
        return platform::errorFromErrnoValue(error == ENOENT ? EACCES : error).text;
    };
    // Folders are created from the shallowest down, each inside the one made before it.
    for (auto m = missing.rbegin(); m != missing.rend(); ++m) {
        if (!fs::create_directory(*m, ec) && ec)
            return "no folder can be made in " + machine.windowsPath(m->parent_path()) + ". " + reason(ec.value());
        made.push_back(*m);
    }
    // Catches a host path that already existed as a file, because then nothing was missing.
    if (!fs::is_directory(*host, ec)) return as_folder + " is a file, not a folder.";
    // The process id keeps the probe name apart from other instances, and O_EXCL never opens a
    // file that is already there.
    const fs::path probe = *host / (".pakomo-" + std::to_string(::getpid()) + ".tmp");
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return "no file can be written in " + machine.windowsPath(*host) + ". " + reason(errno);
    ::close(fd);
    fs::remove(probe, ec);
    return {};
}

// Checks run in this order: folder present, whole path, writable, size valid, size large enough.
// The first failure shows its box and puts the focus on the field concerned.
bool w_build_settings::fw_validate() {
    const std::string folder = runtime::trim(sle_folder->text());
    if (folder.empty()) return refuse("Type the folder for the discs, or choose one with Browse...", *sle_folder);
    // A folder without its drive would be found from the program's working folder.
    if (!fw_is_whole_path(folder))
        return refuse("The disc folder \"" + folder +
                          "\" is not a whole path. Type it with its drive, for example C:\\Builds.",
                      *sle_folder);
    // When the machine cannot be opened, this writability check is passed over here.
    if (auto machine = platform::Machine::open())
        if (std::string why = fw_folder_problem(*machine, folder); !why.empty())
            return refuse("The disc folder " + folder + " cannot be used: " + why, *sle_folder);
    const int size = ddlb_size->selectedIndex();
    // With no item selected, the size counts as the first medium, one disc of any size.
    const Medium& medium = media[size >= 1 ? size - 1 : 0];
    uint32_t kilobytes = 0;
    if (medium.kilobytes < 0) {
        const std::string typed = runtime::trim(sle_custom->text());
        // Accepts plain digits only: "72k", "-5", "0" and values beyond uint32_t are all refused.
        const auto [end, error] = std::from_chars(typed.data(), typed.data() + typed.size(), kilobytes);
        if (typed.empty() || error != std::errc() || end != typed.data() + typed.size() || kilobytes == 0)
            return refuse("Type the size of a disc as a number of kilobytes, for example 720000 for a 700 MB CD.",
                          *sle_custom);
    } else {
        kilobytes = static_cast<uint32_t>(medium.kilobytes);
    }
    // The least size is the total size in kilobytes of Setup and its library. With a least size of
    // 1500, the 1423 KB diskette is refused. One disc of any size (0) is never checked.
    if (kilobytes > 0 && kilobytes <= il_least_kilobytes)
        return refuse("A disc of " + std::to_string(kilobytes) + " kilobytes cannot hold Setup: the first disc needs " +
                          "more than " + std::to_string(il_least_kilobytes) + " kilobytes. Choose a larger disc.",
                      medium.kilobytes < 0 ? static_cast<runtime::Control&>(*sle_custom) : *ddlb_size);
    const int level = ddlb_level->selectedIndex();
    if (i_choice) {
        i_choice->folder = folder;
        // Any positive size means sizetype 1; item n of the level list is level n, because the
        // list starts at 1.
        i_choice->sizetype = kilobytes > 0 ? 1 : 0;
        i_choice->size = kilobytes;
        i_choice->level = level >= 1 ? static_cast<uint32_t>(level) - 1 + lowest_level : default_compression_level;
        i_choice->chosen = true;
    }
    return fw_set_validation_result(true);
}

}  // namespace pakomo
