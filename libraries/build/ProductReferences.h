#pragma once
// The ^NAME^ references of a product's texts, resolved as Setup will resolve them: the reserved
// string variables (the machine's folders stand in as they are on a common machine), the
// product's string variables, SETUPPATH and the component path variables PATH_<component>.
// The build uses it to refuse a component folder that would not be a whole path on the user's
// machine and to name the references Setup would leave in a text unresolved.
#include <string>
#include <string_view>
#include <vector>

#include "libraries/build/SetupWriter.h"

namespace build {

class ProductReferences {
public:
    explicit ProductReferences(const Product& product);

    // The text with its references resolved; the names that resolve to nothing are added to
    // `unknown` (each once, in the order met).
    std::string expand(std::string_view text, std::vector<std::string>& unknown) const;
    // The first reason a component's folder would not be a whole path at Setup, or "".
    std::string folderProblem(const Component& component) const;
    // "<field>: ^NAME^" for each reference to no variable in a text that Setup expands.
    std::vector<std::string> unknownReferences() const;

private:
    // The value of a name, or false when no variable has it (an empty value counts as none).
    bool lookup(std::string_view name, std::string& value) const;
    std::string expandInto(std::string_view text, std::vector<std::string>& unknown,
                           std::vector<std::string>& stack) const;

    const Product& product_;
};

}  // namespace build
