#pragma once
// The settings of one product's build, asked where the build asks for its disc folder: the folder
// below which the discs are written (typed with its drive, or chosen with Browse...), the size of
// each disc (one disc of any size, a common medium or a size of its own in kilobytes) and the
// compression level. OK ("&Build") checks them and keeps them in the product's build settings;
// Cancel keeps nothing.
#include <cstdint>
#include <string>

#include "standard/u_cb_a.h"
#include "standard/u_ddlb_a.h"
#include "standard/u_sle_a.h"
#include "standard/u_st_a.h"
#include "standard/w_a.h"

namespace platform {
class Machine;
}

namespace pakomo {

class w_build_settings : public w_a {
public:
    // A disc size the list offers; kilobytes 0 is one disc of any size, -1 one of the user's own.
    struct Medium {
        const char* text;
        long long kilobytes;
    };
    static const Medium media[];
    static constexpr uint32_t default_compression_level = 3;
    static constexpr uint32_t lowest_level = 1, highest_level = 19;
    static constexpr int16_t help_topic = 62;  // the help's section on building

    w_build_settings();

    // What OK chose; `chosen` stays false when the window is closed otherwise.
    struct Choice {
        bool chosen = false;
        std::string folder;
        uint32_t sizetype = 0, size = 0, level = default_compression_level;
    };

    // What is shown when the window opens: the product, its settings, and the least disc size
    // in kilobytes (Setup and what it needs on the first disc); OK fills `into`, which outlives
    // the window.
    void fw_set(const std::string& as_product, const std::string& as_folder, uint32_t al_sizetype,
                uint32_t al_size, uint32_t al_level, uint64_t al_least_kilobytes, Choice& into);
    bool fw_validate() override;
    // The settings as text, for the question before each build.
    static std::string fw_describe(uint32_t al_sizetype, uint32_t al_size, uint32_t al_level);
    // Whether a folder is given with its drive.
    static bool fw_is_whole_path(const std::string& as_folder);
    // Why no discs can be written below a folder of the machine, as the user names it ("no folder
    // can be made in Z:\proc. Access is denied."); empty when they can. Folders made to find out
    // are taken away again.
    static std::string fw_folder_problem(const platform::Machine& machine, const std::string& as_folder);

    runtime::Ref<u_st_a> st_folder, st_size, st_custom, st_level;
    runtime::Ref<u_sle_a> sle_folder, sle_custom;
    runtime::Ref<u_ddlb_a> ddlb_size, ddlb_level;
    runtime::Ref<u_cb_a> cb_browse;
    runtime::Ref<u_cb_ok> cb_ok;
    runtime::Ref<u_cb_cancel> cb_cancel;

private:
    Choice* i_choice = nullptr;
    void fw_show_custom();
    void fw_browse();
    bool refuse(const std::string& text, runtime::Control& field);
    uint64_t il_least_kilobytes = 0;
};

}  // namespace pakomo
