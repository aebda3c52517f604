// One per level template: restyles the room for the level's environment on the first
// frame, and cycles environments 1, 2, 3 ... with the Space key (a developer control).
//
// Restyling copies the environment's materials, found by resource path (n followed by
// one of the suffixes below), into the four shared materials the room draws with, so
// every object using them changes at once. A missing material leaves its shared one
// as it was.
#pragma once

#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/core/reflect.h"

namespace eng {
class Material;
}

namespace game {

/// Resource path suffixes of an environment's room materials, after the number.
inline constexpr const char* kWallSuffix = "/LowPolyInterior_MAIN Wall";
inline constexpr const char* kCeilSuffix = "/LowPolyInterior_MAIN CEIL";
inline constexpr const char* kFloorSuffix = "/LowPolyInterior_MAIN Floor";
inline constexpr const char* kPlateformSuffix = "/plateform";

class LevelScript : public eng::Component {
  ENG_COMPONENT(LevelScript)
 public:
  /// The shared materials of the room's walls, ceiling, floor and platforms.
  std::shared_ptr<eng::Material> Wall, Ceil, Floor, Plateform;
  /// The environment the next Space press shows.
  int index = 1;

  /// Restyles the room for environment number `curEnvtIndex` (1-based).
  void changeMaterial(int curEnvtIndex);

  void start() override;
  void update() override;
  void reflect(eng::FieldVisitor& v) override;
};

}  // namespace game
