/*
 * Stores component factories by name behind shared pointers and calls them on request; the ordered
 * map gives the sorted name list and allows lookup by string_view without building a string.
 */
#include "engine/content/registry.h"

namespace eng {

void ComponentRegistry::registerType(std::string name, Factory factory) {
  // Replacing a name swaps in a new pointer, so a holder of the old factory goes on using it.
  types_[std::move(name)] = std::make_shared<const Factory>(std::move(factory));
}

bool ComponentRegistry::contains(std::string_view name) const {
  return types_.find(name) != types_.end();
}

std::unique_ptr<Component> ComponentRegistry::create(std::string_view name) const {
  auto it = types_.find(name);
  return it == types_.end() ? nullptr : (*it->second)();
}

std::shared_ptr<const ComponentRegistry::Factory> ComponentRegistry::factory(
    std::string_view name) const {
  auto it = types_.find(name);
  return it == types_.end() ? nullptr : it->second;
}

std::vector<std::string> ComponentRegistry::names() const {
  std::vector<std::string> out;
  for (auto& [name, f] : types_) out.push_back(name);
  return out;
}

}  // namespace eng
