/*
 * Builds the inspector's ImGui widgets anew on each draw and writes edits back as they are made.
 * Inspector::draw empties the rectangle map, then draws the filter, the tree and the selection's
 * details, so a click in the tree already shows in the details of the same frame. For an unfolded
 * component, drawDetails passes an ImGuiFieldVisitor to reflect(), which calls back into it for
 * the fields; the visitor's rectangles are merged into the inspector's afterwards. List elements
 * get a visitor of their own, and a clicked reference runs a callback that changes the selection.
 */
#include "engine/devtools/inspector.h"

#include <cxxabi.h>
#include <imgui.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/component.h"

namespace eng {

namespace {

// Reads ImGui's "last item", so it has to run right after the widget in question, before another
// one is submitted.
DevRect lastItemRect() {
  const ImVec2 a = ImGui::GetItemRectMin();
  const ImVec2 b = ImGui::GetItemRectMax();
  return DevRect{Vec2(a.x, a.y), Vec2(b.x, b.y)};
}

// The installed ImGui has no std::string overload; grow the string as ImGui types.
int resizeString(ImGuiInputTextCallbackData* d) {
  // ImGui asks for this when the text no longer fits the buffer it was given. BufTextLen excludes
  // the terminator, as std::string's size does.
  if (d->EventFlag == ImGuiInputTextFlags_CallbackResize) {
    auto* s = static_cast<std::string*>(d->UserData);
    s->resize(static_cast<size_t>(d->BufTextLen));
    // The resize may have moved the characters, so ImGui needs the new address; without it, it
    // would go on writing to freed memory.
    d->Buf = s->data();
  }
  return 0;
}

// The size passed is capacity() + 1 because ImGui counts the terminator and std::string does not.
// Typing within the capacity happens in place; beyond it, resizeString grows the string. Returns
// true on frames where the text was edited.
bool inputString(const char* label, std::string& s) {
  return ImGui::InputText(label, s.data(), s.capacity() + 1, ImGuiInputTextFlags_CallbackResize,
                          resizeString, &s);
}

// Turns a type_info name into a short readable one, so the mangled form of eng::Material becomes
// "Material". A name that cannot be demangled is used as it is. The demangler allocates with
// malloc, hence std::free as the deleter.
std::string demangled(const char* name) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> out(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                             std::free);
  std::string s = (status == 0 && out) ? std::string(out.get()) : std::string(name);
  // "eng::Material" reads better as "Material".
  if (auto pos = s.rfind("::"); pos != std::string::npos) s = s.substr(pos + 2);
  return s;
}

// "before" + middle + "after", appended in order. Writing `"(" + f() + ")"` instead
// makes the library insert the literal at the front of the temporary, which GCC 12 at
// -O3 reports as an overlapping copy (-Wrestrict) it cannot rule out.
std::string joined(std::string_view before, std::string_view middle, std::string_view after) {
  std::string s;
  s.reserve(before.size() + middle.size() + after.size());
  s.append(before).append(middle).append(after);
  return s;
}

// A reference shown as the target's path; clicking it follows the reference.
// Returns the button's rectangle (the label after it is the last item).
DevRect referenceLabel(const char* name, const std::string& text, Object* target,
                       const std::function<void(Object*)>& follow) {
  // The button's label is the target's text, and two fields may show the same one, "None" for
  // instance. Scoping by field name keeps their ImGui ids apart.
  ImGui::PushID(name);
  const float width = ImGui::CalcItemWidth();
  // A null target greys the text and makes a click do nothing. The push here and the pop after the
  // button test the same condition, which keeps ImGui's colour stack balanced.
  if (target == nullptr)
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
  const bool clicked = ImGui::Button(text.c_str(), ImVec2(width, 0));
  if (target == nullptr) ImGui::PopStyleColor();
  const DevRect buttonRect = lastItemRect();
  if (clicked && target != nullptr && follow) follow(target);
  ImGui::SameLine(0, ImGui::GetStyle().ItemInnerSpacing.x);
  ImGui::TextUnformatted(name);
  ImGui::PopID();
  return buttonRect;
}

}  // namespace

bool isColorFieldName(std::string_view name) {
  return name.find("color") != std::string_view::npos ||
         name.find("Color") != std::string_view::npos;
}

// Stores the last item's rectangle under prefix + name. Call it directly after the field's widget.
void ImGuiFieldVisitor::record(const char* name) {
  rects_[key(name)] = lastItemRect();
}

void ImGuiFieldVisitor::visit(const char* name, bool& v) {
  mark(ImGui::Checkbox(name, &v));
  record(name);
}

// The speed is value change per pixel dragged: at 0.2, five pixels move the integer by one.
void ImGuiFieldVisitor::visit(const char* name, int& v) {
  mark(ImGui::DragInt(name, &v, 0.2f));
  record(name);
}

// Equal minimum and maximum (0, 0) mean no limits to ImGui, so the value can be dragged to any
// float. The vector overloads rely on the same convention.
void ImGuiFieldVisitor::visit(const char* name, float& v) {
  mark(ImGui::DragFloat(name, &v, 0.01f, 0.0f, 0.0f, "%.3f"));
  record(name);
}

void ImGuiFieldVisitor::visit(const char* name, std::string& v) {
  mark(inputString(name, v));
  record(name);
}

// ImGui gets a pointer to x and reads the following floats as the other components, so the
// vector's members must lie next to each other in order.
void ImGuiFieldVisitor::visit(const char* name, Vec2& v) {
  mark(ImGui::DragFloat2(name, &v.x, 0.01f, 0.0f, 0.0f, "%.3f"));
  record(name);
}

void ImGuiFieldVisitor::visit(const char* name, Vec3& v) {
  if (isColorFieldName(name))
    mark(ImGui::ColorEdit3(name, &v.x, ImGuiColorEditFlags_Float));
  else
    mark(ImGui::DragFloat3(name, &v.x, 0.01f, 0.0f, 0.0f, "%.3f"));
  record(name);
}

void ImGuiFieldVisitor::visit(const char* name, Vec4& v) {
  if (isColorFieldName(name))
    mark(ImGui::ColorEdit4(name, &v.x, ImGuiColorEditFlags_Float | ImGuiColorEditFlags_AlphaBar));
  else
    mark(ImGui::DragFloat4(name, &v.x, 0.01f, 0.0f, 0.0f, "%.3f"));
  record(name);
}

// Edits a temporary in degrees and converts back to a quaternion.
void ImGuiFieldVisitor::visit(const char* name, Quat& v) {
  Vec3 euler = toEulerDegrees(v);
  // Only write back on an edit: a round trip through Euler angles is not exact.
  if (ImGui::DragFloat3(name, &euler.x, 0.5f, 0.0f, 0.0f, "%.1f")) {
    v = eulerDegrees(euler);
    mark(true);
  }
  record(name);
}

// The reference can be followed here but not reassigned, so this never marks the visitor as
// changed.
void ImGuiFieldVisitor::visitObject(const char* name, Ref<Object>& v) {
  Object* target = v.get();
  rects_[key(name)] = referenceLabel(name, target ? target->path() : std::string("None"), target,
                                     onFollowReference);
}

// An empty slot still tells which type it takes, as in "None (Mover)"; a filled one shows the
// owning object's path and the component's type. Following it leads to the owning object, since
// the selection holds objects, not components.
void ImGuiFieldVisitor::visitComponent(const char* name, const ComponentSlot& slot) {
  Component* target = slot.get();
  std::string text = joined("None (", demangled(slot.type.name()), ")");
  if (target != nullptr) text = target->object().path() + " (" + target->typeName() + ")";
  rects_[key(name)] =
      referenceLabel(name, text, target ? &target->object() : nullptr, onFollowReference);
}

// Tries the namer first and falls back to the type in parentheses when there is no namer or it
// returns an empty name.
void ImGuiFieldVisitor::visitAsset(const char* name, const AssetSlot& slot) {
  std::shared_ptr<void> asset = slot.get();
  std::string text;
  if (!asset) {
    text = joined("None (", demangled(slot.type.name()), ")");
  } else {
    if (assetNamer) text = assetNamer(asset.get(), slot.type);
    if (text.empty()) text = joined("(", demangled(slot.type.name()), ")");
  }
  // Assets are not objects in the tree, so the target is null: the label is greyed and cannot be
  // followed even when an asset is set.
  rects_[key(name)] = referenceLabel(name, text, nullptr, onFollowReference);
}

// Draws a header with the element count and the +/- buttons, then the elements when unfolded. The
// buttons sit outside the fold, so a folded list can be resized too.
void ImGuiFieldVisitor::visitList(const char* name, const ListSlot& slot) {
  const size_t n = slot.size();
  ImGui::PushID(name);
  const bool open =
      ImGui::TreeNodeEx("##list", ImGuiTreeNodeFlags_DefaultOpen, "%s  [%zu]", name, n);
  record(name);
  ImGui::SameLine();
  if (ImGui::SmallButton("+")) {
    slot.resize(n + 1);
    mark(true);
  }
  rects_[key(name) + "+"] = lastItemRect();
  ImGui::SameLine();
  // The button call comes first in the condition so that it is drawn for an empty list as well.
  // The n > 0 test then keeps n - 1 from wrapping round to a huge size.
  if (ImGui::SmallButton("-") && n > 0) {
    slot.resize(n - 1);
    mark(true);
  }
  rects_[key(name) + "-"] = lastItemRect();
  if (open) {
    // Read again because a button above may have just resized the list; looping to the old n after
    // a removal would visit an element that is gone.
    const size_t now = slot.size();
    for (size_t i = 0; i < now; ++i) {
      const std::string element = joined("[", std::to_string(i), "]");
      ImGui::PushID(static_cast<int>(i));
      // Elements record under "list[i]": visit with a prefix that ends in the list's name.
      ImGuiFieldVisitor inner(key(name));
      inner.assetNamer = assetNamer;
      inner.onFollowReference = onFollowReference;
      // The element's name is its index in brackets, so prefix "Mover.waypoints" and "[2]" join
      // into one key. An element that is itself a list extends that key in the same way.
      slot.visitElement(inner, i, element.c_str());
      // The inner visitor has its own changed flag and rectangles; both must be carried up, or
      // edits inside a list would go unnoticed by the caller.
      mark(inner.changed());
      for (auto& [k, r] : inner.fieldRects()) rects_[k] = r;
      ImGui::PopID();
    }
    ImGui::TreePop();
  }
  ImGui::PopID();
}

// ---- Inspector --------------------------------------------------------------------

std::optional<DevRect> Inspector::rect(const std::string& key) const {
  auto it = rects_.find(key);
  if (it == rects_.end()) return std::nullopt;
  return it->second;
}

// Needs a current ImGui window. The rectangles are rebuilt from nothing, so rows and fields not
// drawn this time have no entry.
void Inspector::draw() {
  rects_.clear();
  ImGui::SetNextItemWidth(-1);
  inputString("##filter", filter_);
  rects_["filter"] = lastItemRect();
  // Still refers to the filter box, as no other item has been submitted since. The hint goes
  // straight to the draw list and so does not disturb layout or input.
  if (filter_.empty() && !ImGui::IsItemActive()) {
    // A hint inside the empty box, drawn over it.
    const ImVec2 p = ImGui::GetItemRectMin();
    const ImVec2 pad = ImGui::GetStyle().FramePadding;
    ImGui::GetWindowDrawList()->AddText(ImVec2(p.x + pad.x, p.y + pad.y),
                                        ImGui::GetColorU32(ImGuiCol_TextDisabled),
                                        "filter by name");
  }

  // The tree takes 38% of the height left under the filter, so 600 units give it 228; the details
  // get the rest.
  const float treeHeight = ImGui::GetContentRegionAvail().y * 0.38f;
  if (ImGui::BeginChild("tree", ImVec2(0, treeHeight), true)) {
    if (filter_.empty()) {
      for (Object* o : world_.rootObjects()) drawTree(*o);
    } else {
      // A flat list of matches by path, so a deep object is one tap away.
      for (Object* o : world_.allObjects()) {
        // Matching is case-sensitive and looks at the object's own name, not its path: "Door"
        // finds House/Door but not Door/Handle.
        if (o->name().find(filter_) == std::string::npos) continue;
        ImGui::PushID(o);
        const std::string p = o->path();
        if (ImGui::Selectable(p.c_str(), selected_.get() == o)) select(o);
        rects_["tree/" + p] = lastItemRect();
        ImGui::PopID();
      }
    }
  }
  // ImGui requires EndChild even when BeginChild returned false, so it stays outside the if. The
  // same holds for the details below.
  ImGui::EndChild();

  if (ImGui::BeginChild("details", ImVec2(0, 0), false)) {
    if (Object* o = selected_.get())
      drawDetails(*o);
    else
      ImGui::TextDisabled("Select an object above.");
  }
  ImGui::EndChild();
}

// Draws one row, then calls itself for the children while the node is open. The id scope is the
// object's address, since the rows share the labels "##active" and "##node"; it also keeps a
// node's fold state when the object is renamed.
void Inspector::drawTree(Object& o) {
  ImGui::PushID(&o);
  bool active = o.activeSelf();
  if (ImGui::Checkbox("##active", &active)) o.setActive(active);
  ImGui::SameLine();

  ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_OpenOnDoubleClick |
                             ImGuiTreeNodeFlags_SpanAvailWidth;
  // ImGui reports a leaf as open too, so it also passes through the TreePop below, with no
  // children to draw.
  if (o.childCount() == 0) flags |= ImGuiTreeNodeFlags_Leaf;
  // Scene roots start unfolded so their first level is one tap away.
  if (o.parent() == nullptr) flags |= ImGuiTreeNodeFlags_DefaultOpen;
  if (selected_.get() == &o) flags |= ImGuiTreeNodeFlags_Selected;
  // The checkbox shows the object's own flag, the dimming the effective one: a ticked child under
  // an inactive parent is drawn grey.
  const bool dim = !o.activeInHierarchy();
  if (dim) ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
  const bool open = ImGui::TreeNodeEx("##node", flags, "%s", o.name().c_str());
  if (dim) ImGui::PopStyleColor();
  // A click that folds or unfolds the node does not change the selection.
  if (ImGui::IsItemClicked() && !ImGui::IsItemToggledOpen()) select(&o);
  rects_["tree/" + o.path()] = lastItemRect();
  if (open) {
    // Copy: a checkbox above may deactivate, never reparent, but stay safe.
    const std::vector<Object*> kids = o.children();
    for (Object* c : kids) drawTree(*c);
    ImGui::TreePop();
  }
  ImGui::PopID();
}

// The widgets edit local copies, and a setter is called only on frames with an edit.
void Inspector::drawDetails(Object& o) {
  ImGui::PushID(&o);
  bool active = o.activeSelf();
  if (ImGui::Checkbox("##selactive", &active)) o.setActive(active);
  rects_["object.active"] = lastItemRect();
  ImGui::SameLine();
  std::string name = o.name();
  ImGui::SetNextItemWidth(-1);
  if (inputString("##name", name)) o.setName(name);
  ImGui::TextDisabled("%s", o.path().c_str());

  std::string tag = o.tag();
  if (inputString("tag", tag)) o.setTag(tag);
  int layer = o.layer();
  if (ImGui::SliderInt("layer", &layer, 0, 31, "%d")) o.setLayer(layer);
  // Asked for after the slider, so the name belongs to the layer just set.
  const std::string& layerName = world_.layerName(o.layer());
  if (!layerName.empty()) {
    ImGui::SameLine();
    ImGui::TextDisabled("%s", layerName.c_str());
  }

  // Folded at first: the designer fields below are what one comes for.
  if (ImGui::CollapsingHeader("Transform")) {
    Transform& t = o.transform();
    Vec3 p = t.localPosition();
    if (ImGui::DragFloat3("position", &p.x, 0.01f, 0.0f, 0.0f, "%.3f")) t.setLocalPosition(p);
    Vec3 e = t.localEulerAngles();
    for (int i = 0; i < 3; ++i)
      if (std::abs(e[i]) < 1e-4f) e[i] = 0.0f;  // no "-0.0" for an unrotated object
    if (ImGui::DragFloat3("rotation", &e.x, 0.5f, 0.0f, 0.0f, "%.1f")) t.setLocalEulerAngles(e);
    Vec3 s = t.localScale();
    if (ImGui::DragFloat3("scale", &s.x, 0.01f, 0.0f, 0.0f, "%.3f")) t.setLocalScale(s);
  }

  // Refs: a hook run by an edit below may add or destroy components.
  std::vector<Ref<Component>> components;
  for (const auto& owned : o.components()) components.emplace_back(owned.get());
  for (const Ref<Component>& ref : components) {
    Component* c = ref.get();
    // Destroyed by an earlier component's edit in this same loop.
    if (c == nullptr) continue;
    // Keeps two components of one type apart, as their headers and fields have equal labels.
    ImGui::PushID(c);
    bool enabled = c->enabled();
    if (ImGui::Checkbox("##enabled", &enabled)) c->setEnabled(enabled);
    const std::string type = c->typeName();
    if (!rects_.count(type + ".enabled")) rects_[type + ".enabled"] = lastItemRect();
    ImGui::SameLine();
    if (ImGui::CollapsingHeader(type.c_str(), ImGuiTreeNodeFlags_DefaultOpen)) {
      ImGuiFieldVisitor v(type + ".");
      v.assetNamer = assetNamer;
      // Changes the selection while this object is still being drawn. The rest of the pass
      // continues with o, and the new target's details appear on the next draw.
      v.onFollowReference = [this](Object* target) { select(target); };
      ImGui::Indent();
      c->reflect(v);
      ImGui::Unindent();
      // emplace leaves an existing key alone, which is how the first component of a type keeps its
      // entries; assigning through [] would let the last one win.
      for (auto& [k, r] : v.fieldRects()) rects_.emplace(k, r);
    }
    ImGui::PopID();
  }
  ImGui::PopID();
}

}  // namespace eng
