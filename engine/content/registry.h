// Component types by name, so content can name the components it puts on objects.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"

namespace eng {

/// Maps a type name (T::kTypeName, from ENG_COMPONENT) to a factory of default
/// instances. Game and engine modules register their types at start-up, before any
/// content is loaded; templates loaded earlier keep the factories they resolved.
class ComponentRegistry {
 public:
  using Factory = std::function<std::unique_ptr<Component>()>;

  template <class T>
  void registerType() {
    registerType(T::kTypeName, [] { return std::unique_ptr<Component>(std::make_unique<T>()); });
  }
  /// Registers (or replaces) a type under `name`.
  void registerType(std::string name, Factory factory);

  bool contains(std::string_view name) const;
  /// A default instance, not attached to any object; nullptr when the name is unknown.
  std::unique_ptr<Component> create(std::string_view name) const;
  /// The factory itself, shared so templates can keep it; nullptr when unknown.
  std::shared_ptr<const Factory> factory(std::string_view name) const;
  /// Every registered name, sorted.
  std::vector<std::string> names() const;

 private:
  std::map<std::string, std::shared_ptr<const Factory>, std::less<>> types_;
};

}  // namespace eng
