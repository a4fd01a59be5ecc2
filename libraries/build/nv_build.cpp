#include "libraries/build/nv_build.h"

#include <QFontMetrics>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "authoring/core/nv_registry_create_setup.h"
#include "authoring/core/pakomo.h"
#include "libraries/build/FieldRules.h"
#include "libraries/build/ProductReferences.h"
#include "libraries/build/ProjectReader.h"
#include "libraries/build/SetupWriter.h"
#include "libraries/build/w_build_settings.h"
#include "platform/Machine.h"
#include "runtime/services/MessageBox.h"
#include "runtime/services/System.h"
#include "runtime/ui/Services.h"
#include "runtime/ui/Window.h"
#include "standard/w_mdi.h"

namespace pakomo {
namespace {

namespace fs = std::filesystem;

constexpr const char* BoxTitle = "Build";
constexpr uint32_t DefaultCompressionLevel = w_build_settings::default_compression_level;
constexpr const char* SetupProgramFile = "Setup";
constexpr const char* DecompressorFile = "libruxdecompress.so";

// Where Setup and its decompression library come from: the "Redist" folder when it is set,
// else the folder of the running program.
fs::path redistFolder(const platform::Machine& machine, const std::string& redist) {
    if (!redist.empty()) {
        auto host = machine.hostPath(redist);
        if (host) return *host;
    }
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : self.parent_path();
}

// What the build leaves out, before it goes on; a long list is cut so that the box fits the screen.
std::string leftOutText(const ProjectProduct& read) {
    constexpr size_t Shown = 15;
    std::string text =
        "These parts of \"" + read.fullName + "\" belong to no component and are left out of the build:\n";
    for (size_t i = 0; i < read.leftOut.size() && i < Shown; ++i) text += "\n" + read.leftOut[i];
    if (read.leftOut.size() > Shown)
        text += "\n... and " + std::to_string(read.leftOut.size() - Shown) + " more";
    return text + "\n\nGive them a component in the project window to have them installed.";
}

std::string withoutShortcutText(const ProjectProduct& read) {
    constexpr size_t Shown = 15;
    std::string text = "\"" + read.fullName +
                       "\" uses no program group, so Setup makes no shortcut for these files:\n";
    for (size_t i = 0; i < read.withoutShortcut.size() && i < Shown; ++i) text += "\n" + read.withoutShortcut[i];
    if (read.withoutShortcut.size() > Shown)
        text += "\n... and " + std::to_string(read.withoutShortcut.size() - Shown) + " more";
    return text + "\n\nUse a program group (the product's wizard pages) to have their shortcuts made.";
}

// The references Setup would leave unresolved or that lead back to themselves, with the question
// whether to build all the same.
std::string referencesText(const std::string& fullName, const std::vector<std::string>& unknown,
                           const std::vector<std::string>& circular) {
    constexpr size_t Shown = 15;
    auto list = [](const std::vector<std::string>& lines, size_t shown) {
        std::string text;
        for (size_t i = 0; i < lines.size() && i < shown; ++i) text += "\n" + lines[i];
        if (lines.size() > shown) text += "\n... and " + std::to_string(lines.size() - shown) + " more";
        return text;
    };
    std::string text;
    if (!circular.empty())
        text = "These string variables of \"" + fullName +
               "\" lead back to themselves; Setup would show \"<Circular reference!>\" in their place:\n" +
               list(circular, Shown);
    if (!unknown.empty())
        text += std::string(text.empty() ? "" : "\n\n") + "These texts of \"" + fullName +
                "\" refer to string variables the product does not have (or leaves empty); Setup "
                "would show or write them as they stand:\n" +
                list(unknown, circular.empty() ? Shown : Shown / 2);
    return text + "\n\nBuild all the same?";
}

// Shows the file being packed in the wait window, when it has a text for it.
class WaitText {
public:
    explicit WaitText(runtime::Window* window) : window_(window) {
        if (window_) text_ = window_->findControl("st_1");
        if (text_) original_ = text_->text();
    }
    ~WaitText() {
        if (text_ && window_) text_->setText(original_);
    }
    // Shows the line, the file's name losing its middle where the whole line would not fit; a
    // few times a second the window system gets its turn, so that the window is drawn at all
    // while the build keeps this thread busy.
    void show(const std::string& before, const std::string& name, const std::string& after) {
        if (!text_ || !window_) return;
        std::string line = before + name + after;
        if (const QWidget* label = text_->widget()) {
            const QFontMetrics fm(label->font());
            const int room = label->contentsRect().width();
            if (fm.horizontalAdvance(QString::fromStdString(line)) > room) {
                const int left = room - fm.horizontalAdvance(QString::fromStdString(before + after));
                line = before +
                       fm.elidedText(QString::fromStdString(name), Qt::ElideMiddle, std::max(0, left)).toStdString() +
                       after;
            }
        }
        text_->setText(line);
        const auto now = std::chrono::steady_clock::now();
        if (now - shown_ < std::chrono::milliseconds(100)) return;
        shown_ = now;
        runtime::yieldEvents();
    }

private:
    runtime::Ref<runtime::Window> window_;
    runtime::Control* text_ = nullptr;
    std::string original_;
    std::chrono::steady_clock::time_point shown_{};
};

// The outcome stays in the frame's status bar, where the user looks after the build.
void tellOutcome(const std::string& text) {
    std::string line = text;
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    size_t at;
    while ((at = line.find("  ")) != std::string::npos) line.erase(at, 1);
    if (w_mdi* frame = app().g_w_frame.get()) frame->setStatusText(line);
}

}  // namespace

nv_build::nv_build() : nv_a("nv_build") {
    extend("constructor", [this](runtime::Args) {
        ii_result = fnv_build();
        return runtime::Value();
    });
}

nv_build::~nv_build() = default;

int16_t nv_build::report(const std::string& text) {
    tellOutcome("Not built: " + text);
    runtime::messageBox(BoxTitle, text, runtime::MessageIcon::StopSign);
    return -1;
}

int16_t nv_build::fnv_build() {
    pakomo& a = app();
    const int16_t id = a.gi_prod_id;
    if (id <= 0) return report("No product is chosen to build.");
    auto machine = platform::Machine::open();
    if (!machine) return report("The machine folder cannot be opened: " + machine.error().text);

    ProjectProduct read = read_project_product(a.sqlca, id, *machine);
    if (read.fullName.empty() && !read.ok()) return report(read.error);

    // The settings below belong to the product that the project service holds: make it this one.
    if (!a.gnv_create_setup || !a.gnv_registry) return report("The project service is not running.");
    a.gnv_create_setup->trigger("fnv_retrieve_product_stringtable", {runtime::Value(int{id})});
    const std::string held = a.gnv_create_setup->trigger("fnv_get_fullprodname").toText();
    if (held != read.fullName)
        return report("The settings of \"" + read.fullName + "\" cannot be reached: the program holds \"" +
                      held + "\".");
    nv_registry_create_setup& settings = *a.gnv_registry;

    const std::string failed = "\"" + read.fullName + "\" cannot be built.\n\n";
    std::string problem =
        read.ok() ? product_name_message(read.product.name, read.product.version, read.label) : read.error;
    // What Setup would fail on half way (and roll back) is refused before anything is written.
    const build::ProductReferences references(read.product);
    if (problem.empty()) problem = build::checkProduct(read.product);
    if (problem.empty()) problem = references.destinationProblem();
    for (const build::Component& c : read.product.components)
        if (problem.empty()) problem = references.folderProblem(c);
    for (size_t i = 0; i < read.product.registryEntries.size(); ++i)
        if (problem.empty()) problem = references.registryKeyProblem(i);
    if (problem.empty()) problem = references.userKeyProblem();
    if (!problem.empty()) {
        settings.fnv_set_compiled(0);
        return report(failed + problem);
    }
    // A reference to no variable stays in the installed text as typed, and one that leads back to
    // itself shows as "<Circular reference!>": the publisher decides.
    const std::vector<std::string> unknown = references.unknownReferences();
    const std::vector<std::string> circular = references.circularVariables();
    if (!unknown.empty() || !circular.empty()) {
        if (runtime::messageBox(BoxTitle, referencesText(read.fullName, unknown, circular),
                                runtime::MessageIcon::Exclamation, runtime::MessageButtons::YesNo, 2) != 1) {
            tellOutcome("Not built: the build of " + read.fullName + " was stopped.");
            return 0;
        }
    }

    // The settings are named before anything changes: a build called off leaves a built product
    // so. A folder without its drive would be taken from the program's working folder: it is
    // asked for again.
    std::string destination = settings.fnv_get_filedest("");
    if (!w_build_settings::fw_is_whole_path(destination)) destination.clear();
    bool ask = destination.empty();
    if (!ask) {
        const int answer = runtime::messageBox(
            BoxTitle,
            "The discs of \"" + read.fullName + "\" go to " + destination + "\\" + read.fullName + ".\n" +
                w_build_settings::fw_describe(settings.fnv_get_sizetype(0), settings.fnv_get_size(0),
                                              settings.fnv_get_compression_level(DefaultCompressionLevel)) +
                "\n\nYes: build them so.\nNo: change these settings.\nCancel: build nothing.",
            runtime::MessageIcon::Question, runtime::MessageButtons::YesNoCancel, 1);
        if (answer != 1 && answer != 2) {
            tellOutcome("Not built: the build of " + read.fullName + " was cancelled.");
            return 0;
        }
        ask = answer == 2;
    }
    if (ask) {
        uint64_t least = 0;
        for (const char* file : {SetupProgramFile, DecompressorFile}) {
            std::error_code ec;
            const auto size = fs::file_size(redistFolder(*machine, settings.fnv_get_redist_path("")) / file, ec);
            if (!ec) least += size;
        }
        w_build_settings::Choice choice;
        auto form = runtime::create<w_build_settings>();
        form->fw_set(read.fullName, destination, settings.fnv_get_sizetype(0), settings.fnv_get_size(0),
                     settings.fnv_get_compression_level(DefaultCompressionLevel), least / 1024, choice);
        form->open();  // returns once the form has closed
        if (form) runtime::destroy(form);
        if (!choice.chosen) {
            tellOutcome("Not built: no folder was chosen for the discs of " + read.fullName + ".");
            return 0;
        }
        destination = choice.folder;
        // Kept for the next build, also when this one fails.
        if (settings.fnv_set_filedest(destination) != 1 || settings.fnv_set_sizetype(choice.sizetype) != 1 ||
            settings.fnv_set_size(choice.size) != 1 || settings.fnv_set_compression_level(choice.level) != 1) {
            settings.fnv_set_compiled(0);
            return report(failed + "The build settings cannot be stored.");
        }
    }

    // From here on the product counts as not built until every file is written.
    settings.fnv_set_compiled(0);
    if (!read.leftOut.empty())
        runtime::messageBox(BoxTitle, leftOutText(read), runtime::MessageIcon::Exclamation);
    if (!read.withoutShortcut.empty())
        runtime::messageBox(BoxTitle, withoutShortcutText(read), runtime::MessageIcon::Exclamation);

    // Named as the user typed it, with what keeps the discs from it.
    const std::string discs = destination + "\\" + read.fullName;
    if (std::string why = w_build_settings::fw_folder_problem(*machine, discs); !why.empty())
        return report(failed + "The discs cannot be written to " + discs + ": " + why);
    auto output = machine->hostPath(discs);
    if (!output)
        return report(failed + "The folder " + destination + " cannot be used: " + output.error().text);

    build::BuildOptions options;
    options.outputFolder = *output;
    options.pathText = [&machine](const fs::path& p) { return machine->windowsPath(p); };
    const uint32_t level = settings.fnv_get_compression_level(DefaultCompressionLevel);
    if (level < 1 || level > 19)
        return report(failed + "The compression level (CompressionLevel) is " + std::to_string(level) +
                      "; it must be from 1 to 19.");
    options.compressionLevel = static_cast<int>(level);
    const uint32_t sizeType = settings.fnv_get_sizetype(0);
    if (sizeType == 1) {
        const uint32_t kilobytes = settings.fnv_get_size(0);
        if (kilobytes == 0) return report(failed + "The disc size (Size) is 0 kilobytes.");
        options.discCapacity = uint64_t{kilobytes} * 1024u;
    } else if (sizeType != 0) {
        return report(failed + "The disc size type (Sizetype) is " + std::to_string(sizeType) +
                      "; it must be 0 or 1.");
    }
    const fs::path redist = redistFolder(*machine, settings.fnv_get_redist_path(""));
    options.setupProgram = redist / SetupProgramFile;
    options.decompressor = redist / DecompressorFile;
    for (const fs::path& p : {options.setupProgram, options.decompressor}) {
        std::error_code ec;
        if (!fs::is_regular_file(p, ec))
            return report(failed + "The installer's file " + p.filename().string() + " is not in " +
                          machine->windowsPath(redist) + ".");
    }

    fnv_set_wait();
    build::BuildResult result;
    {
        WaitText wait(a.w_moment_aub.get());
        options.progress = [&](size_t done, size_t total, const std::string& name) {
            wait.show("Packing ", name, " (" + std::to_string(done + 1) + " of " + std::to_string(total) + ")");
        };
        result = build::writeSetup(read.product, options);
    }
    fnv_clear_wait();
    if (!result.ok()) return report(failed + result.error);
    if (settings.fnv_set_compiled(1) != 1)
        return report("\"" + read.fullName + "\" was built, but the settings cannot record it.");
    tellOutcome("\"" + read.fullName + "\" is built: its discs are in " + destination + "\\" + read.fullName +
                ".");
    return 1;
}

void register_build_library() { runtime::registerClass<nv_build>("nv_build"); }

}  // namespace pakomo
