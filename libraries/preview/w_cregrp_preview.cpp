/*
 * Preview of Setup's program group page: on open it fills the page text from the row's grouptext
 * through fw_get_toptext and the group field with groupname expanded by the create-setup service.
 */
#include "libraries/preview/w_cregrp_preview.h"

#include "authoring/core/pakomo.h"
#include "authoring/project/nv_create_setup.h"
#include "libraries/preview/preview_library.h"

namespace pakomo {

w_cregrp_preview::w_cregrp_preview() : w_datawindow_zoom("w_cregrp_preview") {
    setTitle("Preview: Choose a programgroup");
    extend("open", [this](runtime::Args) {
        fw_set_helptopic(preview_help_topic);
        // The page row passed in datastore slot 1; item_text copes with its being null.
        const u_ds_a* rows = ids_datastore.get();
        preview::set_text(*dw_1, "t_pagetext",
                          fw_get_toptext(runtime::Value(preview::item_text(rows, "grouptext"))));
        // Setup proposes the default group expanded.
        preview::set_text(*dw_1, "t_group",
                          app().gnv_create_setup.as<nv_create_setup>()->fnv_evaluate_string_as_setup(
                              preview::item_text(rows, "groupname")));
        return runtime::Value();
    });
}

}  // namespace pakomo
