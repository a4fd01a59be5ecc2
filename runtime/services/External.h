#pragma once
// External functions: the entries of a library called by their names. A library is a table of
// entries that a layer offers under the library's file name ("USER32.DLL", the support library);
// it is loaded when one of its entries is first called, and each entry is bound by name on its
// own first call. A library or an entry that cannot be found, or an entry declared with other
// arguments than it takes, makes the call a runtime error.
#include <any>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "runtime/core/Object.h"

namespace runtime {

// A library's entries by name (letter case ignored), each a pointer to its function.
using ExternalEntries = std::map<std::string, std::any, detail::CaseBlindLess>;

// Offers a library under its file name; `load` makes its table when it is first needed. Offering
// a name again replaces the library (and forgets a table loaded before).
void registerExternalLibrary(std::string file, std::function<ExternalEntries()> load);
bool externalLibraryRegistered(std::string_view file);
// Withdraws a library: calls into it fail from then on.
void unregisterExternalLibrary(std::string_view file);

namespace detail {
// The entry, loading its library first when needed; a runtime error when either is missing.
const std::any& externalEntry(const std::string& library, const std::string& entry);
[[noreturn]] void externalSignatureError(const std::string& library, const std::string& entry);
}  // namespace detail

template <class Signature>
class ExternalFunction;

template <class R, class... A>
class ExternalFunction<R(A...)> {
public:
    ExternalFunction(std::string library, std::string entry) : library_(std::move(library)), entry_(std::move(entry)) {}

    R operator()(A... args) const {
        if (!bound_) bind();
        return bound_(std::forward<A>(args)...);
    }
    bool bound() const { return bound_ != nullptr; }
    const std::string& library() const { return library_; }
    const std::string& entry() const { return entry_; }

private:
    void bind() const {
        const std::any& found = detail::externalEntry(library_, entry_);
        auto* function = std::any_cast<R (*)(A...)>(&found);
        if (!function || !*function) detail::externalSignatureError(library_, entry_);
        bound_ = *function;
    }

    std::string library_;
    std::string entry_;
    mutable R (*bound_)(A...) = nullptr;
};

}  // namespace runtime
