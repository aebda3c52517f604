// Writing live objects back out in the document format, for reports and inspection.
#pragma once

#include <nlohmann/json.hpp>

namespace eng {

class Component;
class Object;
class ContentLibrary;

/// A component's designer fields as the "fields" object of a document. References are
/// written as paths relative to `root` ("." for root itself, "../" to climb), with the
/// component type (and "[n]" past the first of its type); a reference that leaves
/// root's tree is written {"ref": null, "outside": "<path from its scene root>"}.
/// Assets are {"asset": path} when `library` loaded them, else {"asset": null}.
nlohmann::json writeFields(Component& component, const Object* root = nullptr,
                           const ContentLibrary* library = nullptr);

/// An object and its subtree as a document node: name, tag, layer by name, active,
/// local transform (rotation as Euler degrees), dontDestroyOnLoad, components and
/// children. References inside are relative to `object`.
nlohmann::json writeObject(const Object& object, const ContentLibrary* library = nullptr);

}  // namespace eng
