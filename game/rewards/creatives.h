// A developer key for recording footage: X puts the main room back in place of the
// small one (developer mode only, like the other debug keys). The game scene spawns its
// room with each level, so a main room left unset is the level's (the object carrying
// the LevelScript).
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "game/level_objects/LevelScript.h"
#include "game/services/developer_mode.h"

namespace game {

class creatives : public eng::Component {
  ENG_COMPONENT(creatives)
 public:
  eng::Ref<eng::Object> smallRoom;
  /// Unset: the level's own room.
  eng::Ref<eng::Object> mainRoom;

  void update() override {
    const eng::Input* input = world().get<eng::Input>();
    if (input == nullptr || !developerMode(world()) || !input->keyPressed(eng::Key::X)) return;
    eng::setActive(smallRoom, false);
    if (mainRoom) {
      mainRoom->setActive(true);
    } else if (LevelScript* level = world().findObjectOfType<LevelScript>(true)) {
      level->object().setActive(true);
    }
  }
  void reflect(eng::FieldVisitor& v) override {
    eng::field(v, "smallRoom", smallRoom);
    eng::field(v, "mainRoom", mainRoom);
  }
};

}  // namespace game
