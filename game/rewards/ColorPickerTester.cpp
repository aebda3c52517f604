#include "game/rewards/ColorPickerTester.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "engine/core/world.h"
#include "game/level_objects/PlateformScript.h"
#include "game/ragdoll/Player.h"
#include "game/ragdoll/controlled_character.h"
#include "game/rewards/register.h"
#include "game/services/interface_gate.h"
#include "game/services/roles.h"
#include "game/services/run_control.h"

namespace game {

namespace {

constexpr const char* kColorProperty = "_Color";

// The level's room parts, under its root. The content's back wall is "wall-Back"; the
// rooms have no front wall (the camera looks in through it), so that entry stays empty.
constexpr const char* kWallPaths[] = {"room/wall-right", "room/wall-Back", "room/wall-Left",
                                      "room/wall-Front"};
constexpr const char* kCeilingPath = "room/CEIL-Floor_07";
constexpr const char* kFloorPath = "room/Floor-Plateform";
constexpr const char* kFloorName = "Floor-Plateform";

// A room part is coloured through its own renderer or, built of pieces, through its
// main block: the first renderer below it.
eng::MeshRenderer* rendererOf(eng::Object* part) {
  if (part == nullptr) return nullptr;
  if (auto* own = part->getComponent<eng::MeshRenderer>()) return own;
  return part->getComponentInChildren<eng::MeshRenderer>(true);
}

eng::MeshRenderer* rendererAt(eng::Object* level, const char* path) {
  return level ? rendererOf(level->find(path)) : nullptr;
}

// The floor carries a platform's behaviour too (on it or on its block); it has a picker
// of its own.
bool onTheFloor(const eng::Object& o) {
  for (const eng::Object* p = &o; p != nullptr; p = p->parent())
    if (p->name() == kFloorName) return true;
  return false;
}

std::vector<eng::MeshRenderer*> platformsOf(eng::Object* level) {
  std::vector<eng::MeshRenderer*> out;
  if (level == nullptr) return out;
  for (PlateformScript* p : level->getComponentsInChildren<PlateformScript>(true))
    if (!onTheFloor(p->object()))
      if (eng::MeshRenderer* r = rendererOf(&p->object())) out.push_back(r);
  return out;
}

eng::Color colourOf(const eng::MeshRenderer* r) {
  const std::shared_ptr<eng::Material> m = r ? r->sharedMaterial() : nullptr;
  return m ? m->getColor(kColorProperty) : eng::Color(1.0f);
}

// The first renderer of a list (the editor's entry 0 first), or null.
const eng::MeshRenderer* firstOf(const std::vector<eng::Ref<eng::MeshRenderer>>& list) {
  for (const auto& r : list)
    if (r) return r.get();
  return nullptr;
}

void paint(const std::vector<eng::Ref<eng::MeshRenderer>>& list, eng::Color c) {
  // Each renderer's own copy: the shared room material is the next level's look too.
  for (const auto& r : list)
    if (r)
      if (std::shared_ptr<eng::Material> m = r->material()) m->setColor(kColorProperty, c);
}

void put(std::vector<eng::Ref<eng::MeshRenderer>>& list, size_t at, eng::MeshRenderer* r) {
  if (list.size() <= at) list.resize(at + 1);
  list[at] = r;
}

std::string hex(eng::Color c) {
  auto b = [](float v) {
    return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
  };
  return fmt::format("#{:02X}{:02X}{:02X}", b(c.r), b(c.g), b(c.b));
}

}  // namespace

void ColorPickerTester::findRoom() {
  const RunControl* run = role<RunControl>(world());
  eng::Object* level = run ? run->levelRoom() : nullptr;
  for (size_t i = 0; i < std::size(kWallPaths); ++i)
    put(smallRoomMrs, kLevelWallsFrom + i, rendererAt(level, kWallPaths[i]));
  put(ceilRoomMrs, kLevelCeilingAt, rendererAt(level, kCeilingPath));
  put(floorRoomMrs, kLevelFloorAt, rendererAt(level, kFloorPath));
  // Each opening finds them again: the list never holds a platform twice.
  plateformRoomMrs.clear();
  for (eng::MeshRenderer* r : platformsOf(level)) plateformRoomMrs.emplace_back(r);
}

void ColorPickerTester::readColours() {
  const ControlledCharacter* controlled = role<ControlledCharacter>(world());
  if (const Player* player = controlled ? controlled->getPlayer() : nullptr) {
    Color1 = player->getMaterialColor(1);
    Color2 = player->getMaterialColor(2);
    Color3 = player->getMaterialColor(3);
  }
  roomColor = colourOf(firstOf(smallRoomMrs));
  ceilColor = colourOf(firstOf(ceilRoomMrs));
  floorColor = colourOf(firstOf(floorRoomMrs));
  if (const eng::MeshRenderer* p = firstOf(plateformRoomMrs)) plateformColor = colourOf(p);
}

void ColorPickerTester::applyColor(int pickerIndex, eng::Color c) {
  auto character = [&](int index, eng::Color& field) {
    field = c;
    const ControlledCharacter* controlled = role<ControlledCharacter>(world());
    Player* player = controlled ? controlled->getPlayer() : nullptr;
    if (player == nullptr) return;
    // The skin material is shared and outlives the scene; the character puts back the
    // colours it keeps as its own when it goes. Those stay its own, so a picked colour
    // lasts this level only (colour 1 is the blood's too meanwhile).
    eng::Color& own = index == 1   ? player->myColor1
                      : index == 2 ? player->myColor2
                                   : player->myColor3;
    const eng::Color kept = own;
    player->SetMaterialColor(index, c);
    own = kept;
  };
  switch (pickerIndex) {
    case kColor1:
      character(1, Color1);
      break;
    case kColor2:
      character(2, Color2);
      break;
    case kColor3:
      character(3, Color3);
      break;
    case kWalls:
      roomColor = c;
      paint(smallRoomMrs, c);
      break;
    case kCeiling:
      ceilColor = c;
      paint(ceilRoomMrs, c);
      break;
    case kFloor:
      floorColor = c;
      paint(floorRoomMrs, c);
      break;
    case kPlatforms:
      plateformColor = c;
      paint(plateformRoomMrs, c);
      break;
    default:
      break;
  }
}

void ColorPickerTester::onEnable() {
  // Play waits while the panel shows, however it was opened.
  if (InterfaceGate* gate = InterfaceGate::of(world())) gate->watch(&object());
  listeners_.clear();
  for (const auto& p : picker)
    if (p) p->onValueChanged.removeAllListeners();
  findRoom();
  readColours();
  if (SetColorOnStart) {
    const eng::Color now[kPickerCount] = {Color1,    Color2,     Color3,        roomColor,
                                          ceilColor, floorColor, plateformColor};
    for (int i = 0; i < kPickerCount && i < static_cast<int>(picker.size()); ++i) {
      if (i == kPlatforms && plateformRoomMrs.empty()) continue;
      if (eng::ColorPicker* p = picker[static_cast<size_t>(i)].get())
        p->setColorWithoutNotify(now[i]);
    }
  }
  const eng::Ref<ColorPickerTester> self(this);
  for (int i = 0; i < kPickerCount && i < static_cast<int>(picker.size()); ++i) {
    eng::ColorPicker* p = picker[static_cast<size_t>(i)].get();
    listeners_.push_back(p ? p->onValueChanged.addListener([self, i](eng::Color c) {
      if (self) self->applyColor(i, c);
    })
                           : 0);
  }
}

void ColorPickerTester::onDisable() {
  for (size_t i = 0; i < listeners_.size() && i < picker.size(); ++i)
    if (picker[i] && listeners_[i] != 0) picker[i]->onValueChanged.removeListener(listeners_[i]);
  listeners_.clear();
}

void ColorPickerTester::reflect(eng::FieldVisitor& v) {
  eng::field(v, "picker", picker);
  eng::field(v, "SetColorOnStart", SetColorOnStart);
  eng::field(v, "smallRoomMrs", smallRoomMrs);
  eng::field(v, "ceilRoomMrs", ceilRoomMrs);
  eng::field(v, "floorRoomMrs", floorRoomMrs);
}

nlohmann::json colourReport(eng::World& world) {
  nlohmann::json r = nlohmann::json::object();
  const ControlledCharacter* controlled = role<ControlledCharacter>(world);
  const RunControl* run = role<RunControl>(world);
  if (controlled == nullptr || run == nullptr) return r;
  if (const Player* player = controlled->getPlayer())
    r["character"] = {hex(player->getMaterialColor(1)), hex(player->getMaterialColor(2)),
                      hex(player->getMaterialColor(3))};
  eng::Object* level = run->levelRoom();
  nlohmann::json walls = nlohmann::json::array();
  for (const char* path : kWallPaths)
    if (const eng::MeshRenderer* w = rendererAt(level, path)) walls.push_back(hex(colourOf(w)));
  nlohmann::json room;
  room["walls"] = walls;
  if (const eng::MeshRenderer* c = rendererAt(level, kCeilingPath))
    room["ceiling"] = hex(colourOf(c));
  if (const eng::MeshRenderer* f = rendererAt(level, kFloorPath)) room["floor"] = hex(colourOf(f));
  nlohmann::json platforms = nlohmann::json::array();
  for (const eng::MeshRenderer* p : platformsOf(level)) platforms.push_back(hex(colourOf(p)));
  room["platforms"] = platforms;
  r["room"] = room;
  const ColorPickerTester* panel = world.findObjectOfType<ColorPickerTester>(true);
  r["panelOpen"] = panel != nullptr && panel->object().activeInHierarchy();
  return r;
}

}  // namespace game
