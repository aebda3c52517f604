// The colour panel: seven pickers that recolour the controlled character's three colours
// and the room's walls, ceiling, floor and platforms, the small room's with the level's.
//
// Lifecycle:
//   onEnable   clears the pickers' listeners, finds the level's walls, ceiling, floor
//              and platforms, reads the current colours, sets the pickers to them (with
//              SetColorOnStart) and listens to each picker.
//   onDisable  stops listening.
//
// Picked colours are not saved: the room's renderers take copies of their materials,
// which go with the scene, and the character keeps its colours until the level reloads.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/reflect.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/color_picker.h"

namespace game {

class ColorPickerTester : public eng::Component {
  ENG_COMPONENT(ColorPickerTester)
 public:
  /// Picker index: what it colours.
  enum Picker { kColor1, kColor2, kColor3, kWalls, kCeiling, kFloor, kPlatforms, kPickerCount };
  /// The level's own entries after the editor's (the small room's).
  static constexpr size_t kLevelWallsFrom = 4;
  static constexpr size_t kLevelCeilingAt = 1;
  static constexpr size_t kLevelFloorAt = 1;

  /// The seven pickers, by Picker index.
  std::vector<eng::Ref<eng::ColorPicker>> picker;
  /// The character's three colours and the room's, as last read or picked.
  eng::Color Color1{1.0f}, Color2{1.0f}, Color3{1.0f};
  eng::Color roomColor{1.0f}, ceilColor{1.0f}, floorColor{1.0f}, plateformColor{1.0f};
  /// Set each picker to the current colour when the panel opens; otherwise the pickers
  /// keep their own.
  bool SetColorOnStart = true;
  /// The walls: entries 0..3 from the editor (the small room's), 4..7 the level's.
  std::vector<eng::Ref<eng::MeshRenderer>> smallRoomMrs;
  /// The ceiling and the floor: entry 0 from the editor, entry 1 the level's.
  std::vector<eng::Ref<eng::MeshRenderer>> ceilRoomMrs;
  std::vector<eng::Ref<eng::MeshRenderer>> floorRoomMrs;
  /// The level's platforms (not its floor).
  std::vector<eng::Ref<eng::MeshRenderer>> plateformRoomMrs;

  /// What each picker recolours, as the picker would: character colour 1..3 on the
  /// controlled character, or the "_Color" of the renderers of a room part.
  void applyColor(int pickerIndex, eng::Color c);

  void onEnable() override;
  void onDisable() override;
  void reflect(eng::FieldVisitor& v) override;

 private:
  void findRoom();
  void readColours();
  std::vector<int> listeners_;
};

}  // namespace game
