/*
 * Each public member hands its arguments to an external entry of the same name, held in a struct
 * defined only here, so the header needs no external-function type. Two members do more than
 * forward. fnv_getfileopenname saves the current folder, runs the runtime's open dialog, joins the
 * chosen folder and file, and then puts the saved folder back. fnv_get_fileinfo turns the support
 * library's write time into display text and a sortable key. Callers reach the object through
 * instance(), which reads it from the application object.
 */
#include "standard/nv_winapi.h"

#include <cstdio>

#include "authoring/core/pakomo.h"
#include "runtime/core/RuntimeError.h"
#include "runtime/services/External.h"
#include "runtime/services/Text.h"
#include "runtime/ui/Services.h"

namespace pakomo {

// Each declaration names its library and entry; the binding happens on the first call.
struct nv_winapi::externals {
    // A shorthand so that each declaration below gives only its call signature.
    template <class Signature>
    using ext = runtime::ExternalFunction<Signature>;
    // Library names shared by the declarations; the others use support_library from the support
    // header.
    static constexpr const char* kernel32 = "KERNEL32.DLL";
    static constexpr const char* user32 = "USER32.DLL";

    ext<uint16_t(std::string&, uint16_t)> getwindowsdirectorya{kernel32, "GetWindowsDirectoryA"};
    ext<uint16_t(std::string&, uint16_t)> getsystemdirectorya{kernel32, "GetSystemDirectoryA"};
    ext<uint16_t(long, const std::string&, std::string&, std::vector<std::string>&, uint16_t, const std::string&,
                 const std::string&, const std::string&)>
        getopenfilenamemulti{support_library, "GetOpenFileNameMulti"};
    ext<bool(std::string&, str_systemtime&, uint32_t&)> getfileinformationbyname{support_library,
                                                                                 "GetFileInformationByName"};
    ext<uint16_t(uint16_t, uint16_t)> ex_and{support_library, "Ex_And"};
    ext<uint16_t(uint16_t, uint16_t)> ex_or{support_library, "Ex_Or"};
    ext<uint16_t(uint16_t, uint16_t)> ex_xor{support_library, "Ex_Xor"};
    ext<void(int32_t, int16_t&, int16_t&, int16_t&, int16_t&)> splitlong{support_library, "SplitLong"};
    ext<bool(std::string&, std::string&)> movefilea{kernel32, "MoveFileA"};
    ext<uint32_t(uint32_t, std::string&)> getcurrentdirectorya{kernel32, "GetCurrentDirectoryA"};
    ext<bool(std::string&)> setcurrentdirectorya{kernel32, "SetCurrentDirectoryA"};
    ext<bool(long, str_size&)> getwindowsize{support_library, "GetWindowSize"};
    ext<uint32_t(uint32_t, uint32_t)> percentage{support_library, "Percentage"};
    ext<uint32_t(uint32_t, uint32_t)> getpercentagefromnumber{support_library, "GetPercentageFromNumber"};
    ext<uint32_t(long)> setcapture{user32, "SetCapture"};
    ext<void()> releasecapture{user32, "ReleaseCapture"};
    ext<void(long, int16_t, int16_t, int16_t, int16_t, uint32_t, int16_t, int16_t, int16_t, int16_t, int16_t, int16_t)>
        movecontrol{support_library, "MoveControl"};
    ext<int16_t(long)> enumeratefonts{support_library, "EnumerateFonts"};
    ext<void()> freefonts{support_library, "FreeFonts"};
    ext<void(uint16_t, std::string&, bool&)> getfont{support_library, "GetFont"};
    ext<bool(std::string&, std::string&, uint16_t, bool, bool, bool, str_size&)> gettextdimensions{
        support_library, "GetTextDimensions"};
    ext<void(long, std::string&, std::string&)> browseforfolder{support_library, "BrowseForFolder"};
    ext<bool(std::string&, long)> deletefolder{support_library, "DeleteFolder"};
    ext<bool(std::string&)> createfolder{support_library, "CreateFolder"};
};

// Each nv_winapi owns its own set of externals, so entries bound through one instance are not
// shared with another.
nv_winapi::nv_winapi() : runtime::Object("nv_winapi"), ext_(std::make_unique<externals>()) {}

// Defaulted here rather than in the header, because destroying the unique_ptr needs externals to
// be a complete type, and it is complete only in this file.
nv_winapi::~nv_winapi() = default;

// dynamic_cast gives null both when gnv_win32api holds nothing and when it holds some other kind
// of object, so both cases end in the same RuntimeError.
nv_winapi& nv_winapi::instance() {
    auto* api = dynamic_cast<nv_winapi*>(app().gnv_win32api.get());
    if (!api) throw runtime::RuntimeError("Null object reference: gnv_win32api");
    return *api;
}

// The string arguments are passed on by reference, so what the entry puts into them is what the
// caller reads back.
uint16_t nv_winapi::getwindowsdirectorya(std::string& path, uint16_t length) {
    return ext_->getwindowsdirectorya(path, length);
}
uint16_t nv_winapi::getsystemdirectorya(std::string& path, uint16_t length) {
    return ext_->getsystemdirectorya(path, length);
}
bool nv_winapi::movefilea(std::string& oldfile, std::string& newfile) { return ext_->movefilea(oldfile, newfile); }
uint32_t nv_winapi::getcurrentdirectorya(uint32_t buf_size, std::string& path) {
    return ext_->getcurrentdirectorya(buf_size, path);
}
bool nv_winapi::setcurrentdirectorya(std::string& path) { return ext_->setcurrentdirectorya(path); }
uint32_t nv_winapi::setcapture(long handle) { return ext_->setcapture(handle); }
void nv_winapi::releasecapture() { ext_->releasecapture(); }

uint16_t nv_winapi::getopenfilenamemulti(long owner, const std::string& title, std::string& path,
                                         std::vector<std::string>& files, uint16_t maxfiles,
                                         const std::string& defext, const std::string& filter,
                                         const std::string& initial_path) {
    return ext_->getopenfilenamemulti(owner, title, path, files, maxfiles, defext, filter, initial_path);
}

bool nv_winapi::getfileinformationbyname(std::string& lpstrfile, str_systemtime& writetime, uint32_t& size) {
    return ext_->getfileinformationbyname(lpstrfile, writetime, size);
}

uint16_t nv_winapi::ex_and(uint16_t num1, uint16_t num2) { return ext_->ex_and(num1, num2); }
uint16_t nv_winapi::ex_or(uint16_t num1, uint16_t num2) { return ext_->ex_or(num1, num2); }
uint16_t nv_winapi::ex_xor(uint16_t num1, uint16_t num2) { return ext_->ex_xor(num1, num2); }

// The four parts come back only through the reference arguments.
void nv_winapi::splitlong(int32_t num, int16_t& b0, int16_t& b1, int16_t& b2, int16_t& b3) {
    ext_->splitlong(num, b0, b1, b2, b3);
}

bool nv_winapi::getwindowsize(long handle, str_size& size) { return ext_->getwindowsize(handle, size); }
uint32_t nv_winapi::percentage(uint32_t num, uint32_t total) { return ext_->percentage(num, total); }
uint32_t nv_winapi::getpercentagefromnumber(uint32_t perc, uint32_t num) {
    return ext_->getpercentagefromnumber(perc, num);
}

void nv_winapi::movecontrol(long handle, int16_t parent_width, int16_t parent_height, int16_t org_x, int16_t org_y,
                            uint32_t flags, int16_t b_m, int16_t t_m, int16_t l_m, int16_t r_m, int16_t w_m,
                            int16_t h_m) {
    ext_->movecontrol(handle, parent_width, parent_height, org_x, org_y, flags, b_m, t_m, l_m, r_m, w_m, h_m);
}

int16_t nv_winapi::enumeratefonts(long handle) { return ext_->enumeratefonts(handle); }
void nv_winapi::freefonts() { ext_->freefonts(); }
void nv_winapi::getfont(uint16_t num, std::string& facename, bool& truetype) {
    ext_->getfont(num, facename, truetype);
}

bool nv_winapi::gettextdimensions(std::string& text, std::string& facename, uint16_t pointsize, bool bold,
                                  bool italic, bool underline, str_size& dimensions) {
    return ext_->gettextdimensions(text, facename, pointsize, bold, italic, underline, dimensions);
}

void nv_winapi::browseforfolder(long parenthandle, std::string& title, std::string& selectedfolder) {
    ext_->browseforfolder(parenthandle, title, selectedfolder);
}

bool nv_winapi::deletefolder(std::string& path, long dialoghandle) { return ext_->deletefolder(path, dialoghandle); }
bool nv_winapi::createfolder(std::string& path) { return ext_->createfolder(path); }

int16_t nv_winapi::fnv_getfileopenname(const std::string& title, std::string& pathname, std::string& filename,
                                       const std::string& extension, const std::string& filter) {
    // The saved folder goes into a buffer of 260 blanks while the entry is told 256, so the size
    // it is given stays inside the string.
    std::string current(260, ' ');
    getcurrentdirectorya(256, current);
    runtime::FileOpenRequest request;
    request.title = title;
    request.folder = pathname;
    request.extension = extension;
    request.filter = filter;
    // This uses the runtime's own dialog, not getopenfilenamemulti; the request carries the
    // caller's pathname as the starting folder.
    runtime::FileOpenAnswer answer = runtime::getFileOpenName(request);
    // Only the first chosen file is used. On any other result, or with no files, pathname and
    // filename are left as they came in.
    if (answer.result == 1 && !answer.files.empty()) {
        filename = answer.files.front();
        std::string folder = answer.folder;
        // A separator is added only when one is missing: a folder "C:\data" with file "a.txt"
        // gives "C:\data\a.txt", while "C:\" gives "C:\a.txt". With an empty folder, pathname
        // becomes the bare file name.
        if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
        pathname = folder + filename;
    }
    // Runs after every outcome of the dialog, cancel included, because the dialog may change the
    // process's current folder.
    setcurrentdirectorya(current);
    // The runtime's result is narrowed to the 16-bit return type.
    return static_cast<int16_t>(answer.result);
}

str_fileinfo nv_winapi::fnv_get_fileinfo(std::string& as_file) {
    str_fileinfo info;
    // If the lookup fails, the info keeps this text, a size of 0 and an empty sort key.
    info.s_writetime = "<Unknown>";
    str_systemtime t;
    uint32_t size = 0;
    if (getfileinformationbyname(as_file, t, size)) {
        runtime::DateTime when;
        when.year = t.wyear;
        when.month = t.wmonth;
        when.day = t.wday;
        when.hour = t.whour;
        when.minute = t.wminute;
        when.second = t.wsecond;
        // Day comes first in the display text, so that text does not sort by time;
        // s_sort_writetime is built below for that.
        info.s_writetime = runtime::formatDate(when, "dd-mm-yyyy") + " " + runtime::formatTime(when, "hh:mm:ss");
        char key[32];
        // The year is padded to four digits and each other field to two, giving fourteen digits
        // that sort as text in time order. The 32-byte buffer holds them with room to spare.
        std::snprintf(key, sizeof key, "%04u%02u%02u%02u%02u%02u", unsigned{t.wyear}, unsigned{t.wmonth},
                      unsigned{t.wday}, unsigned{t.whour}, unsigned{t.wminute}, unsigned{t.wsecond});
        info.s_sort_writetime = key;
        info.l_size = size;
    }
    return info;
}

}  // namespace pakomo
