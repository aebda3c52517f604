// The object inspector: the world's object tree, and the selected object's
// components with their reflected fields as editable Dear ImGui widgets.
//
// Draws into the current ImGui window of the current ImGui context; it owns no
// context, no GL and no window, so it runs headless as it is.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"

namespace eng {

/// A screen rectangle in ImGui display coordinates (screen units, origin top-left).
struct DevRect {
  Vec2 min{0.0f};
  Vec2 max{0.0f};
  Vec2 center() const { return (min + max) * 0.5f; }
};

/// Names an asset for display ("Materials/Wall"); empty when it has no name.
using AssetNamer = std::function<std::string(const void* asset, std::type_index type)>;

/// Draws one widget per reflected field and writes edits straight into the field:
/// bool checkbox, int and float drags, string text input, Vec2/3/4 drags (a colour
/// editor when the name contains "color" or "Color"), Quat as Euler degrees, object
/// and component references as the target's path, assets by name, lists expanded with
/// +/- to resize. Widgets are drawn into the current ImGui window; field names become
/// labels and must be unique within one reflect() call.
class ImGuiFieldVisitor : public FieldVisitor {
 public:
  /// `keyPrefix` starts the keys of fieldRects() ("Mover." gives "Mover.speed").
  explicit ImGuiFieldVisitor(std::string keyPrefix = "") : prefix_(std::move(keyPrefix)) {}

  void visit(const char* name, bool& v) override;
  void visit(const char* name, int& v) override;
  void visit(const char* name, float& v) override;
  void visit(const char* name, std::string& v) override;
  void visit(const char* name, Vec2& v) override;
  void visit(const char* name, Vec3& v) override;
  void visit(const char* name, Vec4& v) override;
  void visit(const char* name, Quat& v) override;
  void visitObject(const char* name, Ref<Object>& v) override;
  void visitComponent(const char* name, const ComponentSlot& slot) override;
  void visitAsset(const char* name, const AssetSlot& slot) override;
  void visitList(const char* name, const ListSlot& slot) override;

  AssetNamer assetNamer;
  /// Called with the object a reference field points at when its label is clicked.
  std::function<void(Object*)> onFollowReference;

  /// True when any widget changed its field during this visitor's life.
  bool changed() const { return changed_; }
  /// Where each field's widget was drawn, by key (prefix + name; list elements add
  /// "[i]": "Mover.waypoints[2]"). For automation and tests.
  const std::map<std::string, DevRect>& fieldRects() const { return rects_; }

 private:
  void record(const char* name);
  void mark(bool edited) { changed_ = changed_ || edited; }
  std::string key(const char* name) const { return prefix_ + name; }

  std::string prefix_;
  bool changed_ = false;
  std::map<std::string, DevRect> rects_;
};

/// Returns true when `name` marks a colour field ("color", "tintColor", "Color").
bool isColorFieldName(std::string_view name);

/// The inspector panel. Holds a weak selection, so a destroyed object simply
/// drops out of it.
class Inspector {
 public:
  explicit Inspector(World& world) : world_(world) {}

  /// Draws the tree and the selection's details into the current ImGui window.
  void draw();

  Object* selected() const { return selected_.get(); }
  void select(Object* o) { selected_ = Ref<Object>(o); }

  /// Names assets for display; without it an asset shows its type.
  AssetNamer assetNamer;

  /// The widget rectangles of the last draw(), by "TypeName.field" for the selected
  /// object's components (the first component of a type wins), plus "object.active"
  /// for the selection's active flag, "filter" for the name filter box and
  /// "tree/<path>" for each visible tree row.
  const std::map<std::string, DevRect>& rects() const { return rects_; }
  /// One rectangle of the last draw(); empty when it was not drawn.
  std::optional<DevRect> rect(const std::string& key) const;

 private:
  void drawTree(Object& o);
  void drawDetails(Object& o);

  World& world_;
  Ref<Object> selected_;
  std::string filter_;
  std::map<std::string, DevRect> rects_;
};

}  // namespace eng
